#pragma once
// Applications launched and brought to the front, as notices on the workspace centre
// (workspaceNoticeCenter()):
//
//   auto token = platform::workspaceNoticeCenter().addObserver(platform::app_notice::didActivateApplication,
//       [](const platform::Notice& n) { if (auto id = n.get<std::string>(platform::app_notice::applicationKey)) ...;
//       });
//
// An application is named by its desktop-file id. In the program the live feed posts them: launches from
// the user's service manager (the units desktops start applications in), activations from X11's active
// window. On Wayland there are no activations, and applications are seen only when the desktop starts them.
// The screen lock counts as an activation of the login window ("com.apple.loginwindow").
#include <optional>
#include <string>

namespace platform {

namespace app_notice {
inline constexpr char didLaunchApplication[] = "workspace.didLaunchApplication";
inline constexpr char didActivateApplication[] = "workspace.didActivateApplication";
/// User-info key: the application's id, a std::string.
inline constexpr char applicationKey[] = "application";
/// The id the screen lock is announced under.
inline constexpr char loginWindowID[] = "com.apple.loginwindow";
}  // namespace app_notice

/// The id of the application in front now, as last announced; none when not known (no X11 yet).
std::optional<std::string> frontmostApplicationID();

/// Starts the live feed once (needs a QCoreApplication). Later calls do nothing.
void startApplicationActivityFeed();

}  // namespace platform
