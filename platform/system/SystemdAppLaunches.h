#pragma once
// Application launches as the user's service manager sees them: desktops start each application in a unit
// of its own, "app-[<launcher>-]<id>-<random>.scope" or "app-[<launcher>-]<id>@<random>.service", and the
// manager (org.freedesktop.systemd1 on the session bus) announces each new unit with UnitNew. Each such unit
// is posted as a launch of <id> on the workspace centre (platform/system/AppActivity.h).
#include <QDBusConnection>
#include <QObject>
#include <optional>
#include <string>

#include "platform/system/BusConnection.h"

class QDBusMessage;

namespace platform {

class NoticeCenter;

/// The application id a unit name carries, its "\x2d" escapes undone; none for any other unit.
std::optional<std::string> applicationFromUnitName(const std::string& unit);

class SystemdAppLaunches : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::string busAddress;  // empty: $DBUS_SESSION_BUS_ADDRESS
    };
    SystemdAppLaunches(NoticeCenter& workspace, Options options = {});
    ~SystemdAppLaunches() override;

    /// Subscribes; false when the session bus can't be reached.
    bool start();

private Q_SLOTS:
    void onUnitNew(const QDBusMessage& message);

private:
    NoticeCenter& workspace_;
    Options options_;
    BusClient bus_{BusKind::session, "vestagon-launches", this};
};

}  // namespace platform
