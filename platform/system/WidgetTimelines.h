#pragma once
// Asks the widget host to read the widget's status again: the session-bus signal ReloadAllTimelines of
// com.quorix.vestagon.Widgets on /com/quorix/vestagon/Widgets, on which the widget host reloads.
//
//     platform::SessionBusWidgetTimelines timelines(service);   // the program's ApplicationService
//     platform::ScopedWidgetTimelines installed(timelines);
//     platform::WidgetTimelines::shared().reloadAllTimelines();
//
// The host obeys the signal only from the connection that owns the program's name, so it is sent from
// there. Without a session bus, or before the name is owned, nothing is sent (false); the widget then reads
// the status at its next refresh.
#include <functional>
#include <memory>

#include "platform/foundation/Installable.h"

namespace platform {

class ApplicationService;

class WidgetTimelines {
public:
    virtual ~WidgetTimelines() = default;
    /// True when the signal was sent.
    virtual bool reloadAllTimelines() = 0;

    /// The installed one; none installed: one that sends nothing.
    static WidgetTimelines& shared();

    static constexpr char path[] = "/com/quorix/vestagon/Widgets";
    static constexpr char interface[] = "com.quorix.vestagon.Widgets";
    static constexpr char member[] = "ReloadAllTimelines";
};

/// Sends the signal from the connection of `service`, which owns the program's name. The service must
/// outlive the object.
class SessionBusWidgetTimelines final : public WidgetTimelines {
public:
    explicit SessionBusWidgetTimelines(const ApplicationService& service) : service_(service) {}
    bool reloadAllTimelines() override;

private:
    const ApplicationService& service_;
};

template <>
WidgetTimelines& Installable<WidgetTimelines>::live();
/// Installs `timelines` as the shared one for the life of the object.
using ScopedWidgetTimelines = Installable<WidgetTimelines>::Scoped;

}  // namespace platform
