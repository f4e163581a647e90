#include "platform/system/NotificationPermission.h"

#include <QDBusConnection>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"

namespace platform {

namespace {

Logger& log() {
    static Logger logger("notices");
    return logger;
}

/// Authorized while a notification server owns its name on the session bus.
class BusNotificationPermission final : public NotificationPermission {
public:
    explicit BusNotificationPermission(std::string address) : address_(std::move(address)) {}
    ~BusNotificationPermission() override {
        if (opened_) QDBusConnection::disconnectFromBus(name_);
    }

    Async<NotificationAuthorization> authorizationStatus() override {
        if (!opened_) {
            name_ = uniqueConnectionName("vestagon-notice-permission", this);
            bus_ = openBus(BusKind::session, address_, name_, "notice permission");
            opened_ = true;
        }
        if (!bus_.isConnected()) co_return NotificationAuthorization::denied;
        const std::string owner = busNameOwner(bus_, QStringLiteral("org.freedesktop.Notifications"));
        if (owner.empty()) {
            log().notice("notices: no notification server on the session bus");
            co_return NotificationAuthorization::denied;
        }
        co_return NotificationAuthorization::authorized;
    }

private:
    std::string address_;
    QString name_;
    QDBusConnection bus_{QString()};
    bool opened_ = false;
};

}  // namespace

std::unique_ptr<NotificationPermission> makeNotificationPermission(const std::string& busAddress) {
    if (const auto* maker = Installable<NotificationPermissionMaker>::installed()) return (*maker)();
    return std::make_unique<BusNotificationPermission>(busAddress);
}

}  // namespace platform
