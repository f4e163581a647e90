#pragma once
// The notice centres of the login session, as every part of the program observes them:
//   - the workspace centre: the session made active or left, screens dark or back, sleep, wake, power-off;
//   - the distributed centre: the screen locked and unlocked.
// In the program they are fed by logind and the desktop's screen saver; tests post into centres of their own.
// The screen's unlock is not among the notices: its reader takes logind's typed events (sessionEvents()).
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/system/SessionEvent.h"

namespace platform {

namespace workspace_notice {
inline constexpr char sessionDidBecomeActive[] = "workspace.sessionDidBecomeActive";
inline constexpr char sessionDidResignActive[] = "workspace.sessionDidResignActive";
inline constexpr char screensDidSleep[] = "workspace.screensDidSleep";
inline constexpr char screensDidWake[] = "workspace.screensDidWake";
inline constexpr char willSleep[] = "workspace.willSleep";
inline constexpr char didWake[] = "workspace.didWake";
inline constexpr char willPowerOff[] = "workspace.willPowerOff";
}  // namespace workspace_notice

namespace login_notice {
inline constexpr char screenIsLocked[] = "login.screenIsLocked";
}  // namespace login_notice

namespace application_notice {
/// Posted on the runtime's notice centre by the host when the program becomes the active one.
inline constexpr char didBecomeActive[] = "application.didBecomeActive";
/// Posted on the runtime's notice centre by the program as it quits, after its last answer to a quit.
inline constexpr char willTerminate[] = "application.willTerminate";
}  // namespace application_notice

/// The workspace centre. In a program with a QCoreApplication the first use starts the live feed.
NoticeCenter& workspaceNoticeCenter();
/// The distributed centre. In a program with a QCoreApplication the first use starts the live feed.
NoticeCenter& distributedNoticeCenter();

/// The login session's events as logind sends them, typed, on the main actor. In a program with a
/// QCoreApplication the first use starts the live feed; without one, none ever comes.
Publisher<SessionEvent> sessionEvents();

/// The screen is locked now: logind's LockedHint, or the session is not the active one on its seat.
/// False when logind cannot be asked.
bool sessionScreenIsLocked();

/// The screens are dark now (the desktop's screen saver is active). False when it cannot be asked.
bool displaysAreAsleep();

}  // namespace platform
