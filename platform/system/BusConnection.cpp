#include "platform/system/BusConnection.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <cstdlib>

#include "platform/foundation/Logger.h"

namespace platform {

std::string busAddress(BusKind kind) {
    const char* env = std::getenv(kind == BusKind::session ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS");
    if (env && *env) return env;
    if (kind == BusKind::system) return "unix:path=/run/dbus/system_bus_socket";
    // The user's bus of the service manager, where D-Bus libraries look when the variable is unset.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return {};
    std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
    // Characters outside the address syntax's plain set are written as %XX.
    std::string escaped;
    for (unsigned char c : socket) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string_view("-_/.\\*").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 15];
        }
    }
    return "unix:path=" + escaped;
}

QDBusConnection openBus(BusKind kind, const std::string& address, const QString& name, std::string_view who) {
    static const Logger log("session");
    std::string use = address.empty() ? busAddress(kind) : address;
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
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << name;
    QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().toString().toStdString();
}

QString uniqueConnectionName(std::string_view prefix, const void* owner) {
    return QStringLiteral("%1-%2")
        .arg(QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())))
        .arg(reinterpret_cast<quintptr>(owner));
}

bool haveApplication() { return QCoreApplication::instance() != nullptr; }

}  // namespace platform
