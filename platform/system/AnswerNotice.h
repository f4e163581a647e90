#pragma once
// A short answer to something the person asked for from the tray (an update check, a page to open): a
// desktop notice while a notification server is there to show it, else the same line in a window of the
// program, so that whoever asked sees an answer either way.
//
//     platform::postAnswer({.identifier = "vestagon.vault.browser", .content = {...}},
//                          [windows](const std::string& line) { windows->openAnswer("Open web vault", line); });
//
// Main actor; returns at once, the notification server is asked on a task of its own.
#include <functional>
#include <string>

#include "platform/system/UserNotifications.h"

namespace platform {

/// Posts `request` while a notification server owns org.freedesktop.Notifications; else hands its body to
/// `inWindow`. None: the request is posted regardless.
void postAnswer(NotificationRequest request, std::function<void(const std::string& body)> inWindow);

}  // namespace platform
