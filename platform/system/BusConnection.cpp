#include "platform/system/BusConnection.h"

#include <QDBusError>
#include <QDBusMessage>
#include <cstdlib>

#include "platform/foundation/Logger.h"

namespace platform {

QDBusConnection openBus(BusKind kind, const std::string& address, const QString& name, std::string_view who) {
    static const Logger log("session");
    std::string use = address;
    if (use.empty()) {
        const char* env = std::getenv(kind == BusKind::session ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS");
        if (env) use = env;
    }
    if (use.empty() && kind == BusKind::system) use = "unix:path=/run/dbus/system_bus_socket";
    if (use.empty()) {
        log.error("{}: no session bus", Public(who));
        return QDBusConnection(QString());
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(use), name);
    if (!bus.isConnected())
        log.error("{}: the bus can't be reached: {}", Public(who), Public(bus.lastError().message().toStdString()));
    return bus;
}

std::string busNameOwner(const QDBusConnection& bus, const QString& name, int timeoutMs) {
    if (!bus.isConnected()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("GetNameOwner"));
    call << name;
    QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().toString().toStdString();
}

QString uniqueConnectionName(std::string_view prefix, const void* owner) {
    return QStringLiteral("%1-%2").arg(QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())))
        .arg(reinterpret_cast<quintptr>(owner));
}

}  // namespace platform
