#pragma once
// Reading the application's notification authorization, as the dashboard's checklist shows it:
//
//     auto permission = platform::makeNotificationPermission();
//     NotificationAuthorization status = co_await permission->authorizationStatus();
//
// On this desktop nobody is asked: notices are shown while a notification server owns
// org.freedesktop.Notifications on the session bus. The live reading is therefore `authorized` while a
// server owns that name and `denied` otherwise (no bus, no owner, no answer); never `notDetermined`.
// Main actor only.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Installable.h"
#include "platform/runtime/Task.h"

namespace platform {

enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };

class NotificationPermission {
public:
    virtual ~NotificationPermission() = default;
    virtual Async<NotificationAuthorization> authorizationStatus() = 0;
};

using NotificationPermissionMaker = std::function<std::unique_ptr<NotificationPermission>()>;

/// The live reading on the session bus at `busAddress` (empty: $DBUS_SESSION_BUS_ADDRESS), or the installed
/// maker's.
std::unique_ptr<NotificationPermission> makeNotificationPermission(const std::string& busAddress = {});

/// Installs `maker` for the life of the object (tests).
using ScopedNotificationPermission = Installable<NotificationPermissionMaker>::Scoped;

}  // namespace platform
