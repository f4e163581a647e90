#pragma once
// A view rebuilt at the start of every wall-clock minute, handed the moment it is built for:
//
//     MinuteTimeline{[&](platform::Date now) { return View(Text(agoWords(checkIn, now))); }}
//
// The content is also rebuilt whenever the view around it renders. The wait runs on the installed runtime's
// wall clock, so tests move it with the virtual clock. A wall clock set back or forward is met at the next
// boundary after the wait ends.
#include <functional>

#include "platform/foundation/Date.h"
#include "platform/ui/View.h"

namespace platform::ui {

struct MinuteTimeline {
    std::function<View(platform::Date now)> content;

    View body(ViewContext& ctx) const;
};

/// Seconds from `now` to the start of the next minute (in (0, 60]).
double secondsToNextMinute(platform::Date now);

}  // namespace platform::ui
