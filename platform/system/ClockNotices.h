#pragma once
// Notices that the calendar clock was set and that the time zone changed, for what is tied to the
// calendar (the turn-on schedule).
//
//     auto token = platform::clockNoticeCenter().addObserver(platform::clock_notice::timeZoneDidChange, ...);
//
// In a program with a QCoreApplication the first use starts the live feed (ClockWatch.h): a timerfd on
// CLOCK_REALTIME with TFD_TIMER_CANCEL_ON_SET tells a clock set; timedated's Timezone property and a
// watch on /etc/localtime tell a zone change, after which ICU's default zone is taken again (from the
// property's zone name, else from the host). Tests post into the centre themselves.
#include "platform/runtime/NoticeCenter.h"

namespace platform {

namespace clock_notice {
inline constexpr char systemClockDidChange[] = "clock.systemClockDidChange";
inline constexpr char timeZoneDidChange[] = "clock.timeZoneDidChange";
}  // namespace clock_notice

/// The clock centre. In a program with a QCoreApplication the first use starts the live feed.
NoticeCenter& clockNoticeCenter();

}  // namespace platform
