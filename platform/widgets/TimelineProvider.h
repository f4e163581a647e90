#pragma once
// What a widget answers its host: a placeholder while nothing is known, a snapshot of now (or a sample for
// a preview), and a timeline of entries, each shown from its date until the next one's.
//
//     struct ClockEntry { platform::Date date; int hour; };
//     class ClockProvider final : public TimelineProvider<ClockEntry> {
//         ClockEntry placeholder(const TimelineContext&) const override { ... }
//         void getSnapshot(const TimelineContext&, std::function<void(ClockEntry)> done) const override { ... }
//         void getTimeline(const TimelineContext&, std::function<void(Timeline<ClockEntry>)> done) const override;
//     };
//
// The host calls these on its main thread; each completion is called exactly once.
#include <functional>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/ui/Geometry.h"
#include "platform/widgets/WidgetEnvironment.h"

namespace platform::widgets {

struct TimelineContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    ui::Size displaySize;
    /// Asked for the gallery of widgets: show a sample, not live data.
    bool isPreview = false;
};

/// When the host asks again: after the last entry's date, or only when told to reload.
enum class ReloadPolicy { atEnd, never };

/// Entries in date order; each holds a `date` it is shown from.
template <class Entry>
struct Timeline {
    std::vector<Entry> entries;
    ReloadPolicy policy = ReloadPolicy::atEnd;
};

template <class Entry>
class TimelineProvider {
public:
    virtual ~TimelineProvider() = default;
    virtual Entry placeholder(const TimelineContext& context) const = 0;
    virtual void getSnapshot(const TimelineContext& context, std::function<void(Entry)> completion) const = 0;
    virtual void getTimeline(const TimelineContext& context, std::function<void(Timeline<Entry>)> completion) const = 0;
};

}  // namespace platform::widgets
