#pragma once
// Asks the widget host to read the widget's status again: the session-bus signal ReloadAllTimelines of
// com.quorix.vestagon.Widgets on /com/quorix/vestagon/Widgets, on which the widget host reloads.
//
//     platform::WidgetTimelines::shared().reloadAllTimelines();
//
// Without a session bus nothing is sent (false); the widget then reads the status at its next refresh.
#include <functional>
#include <memory>

namespace platform {

class WidgetTimelines {
public:
    virtual ~WidgetTimelines() = default;
    /// True when the signal was sent.
    virtual bool reloadAllTimelines() = 0;

    /// The installed one (tests), else the live one on the session bus.
    static WidgetTimelines& shared();

    static constexpr char path[] = "/com/quorix/vestagon/Widgets";
    static constexpr char interface[] = "com.quorix.vestagon.Widgets";
    static constexpr char member[] = "ReloadAllTimelines";
};

/// Sends the signal on the session bus of the environment (a connection of its own, made on first use).
class SessionBusWidgetTimelines final : public WidgetTimelines {
public:
    bool reloadAllTimelines() override;
};

/// Installs `timelines` as the shared one for the life of the object (tests).
class ScopedWidgetTimelines {
public:
    explicit ScopedWidgetTimelines(WidgetTimelines& timelines);
    ~ScopedWidgetTimelines();
    ScopedWidgetTimelines(const ScopedWidgetTimelines&) = delete;
    ScopedWidgetTimelines& operator=(const ScopedWidgetTimelines&) = delete;

private:
    WidgetTimelines* previous_;
};

}  // namespace platform
