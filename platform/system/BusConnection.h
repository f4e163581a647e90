#pragma once
// Private D-Bus connections of the live backends: each backend opens its own, by address, so that the
// bus is the one the environment names when the backend starts (tests point it at a private bus).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <string>
#include <string_view>

namespace platform {

enum class BusKind { session, system };

/// The address of the bus of `kind` as the environment names it: $DBUS_SESSION_BUS_ADDRESS, else the user's
/// bus at its standard place ("unix:path=$XDG_RUNTIME_DIR/bus", when a socket is there);
/// $DBUS_SYSTEM_BUS_ADDRESS, else the standard system socket. Empty when there is no session bus.
std::string busAddress(BusKind kind);

/// Opens a connection named `name` to `address`, or, when that is empty, to busAddress(kind). A failure is
/// logged with `who` and gives a connection that is not connected.
QDBusConnection openBus(BusKind kind, const std::string& address, const QString& name, std::string_view who);

/// The unique name that owns `name` on `bus` now, or "" when nobody does (or the bus cannot answer within
/// `timeoutMs`).
std::string busNameOwner(const QDBusConnection& bus, const QString& name, int timeoutMs = 2000);

/// A connection name no other object of the process uses.
QString uniqueConnectionName(std::string_view prefix, const void* owner);

/// One object of a service, as calls and signal matches name it.
struct BusObject {
    QString service;
    QString path;
    QString interface;

    /// A call of `method` on the object.
    QDBusMessage call(const QString& method) const {
        return QDBusMessage::createMethodCall(service, path, interface, method);
    }
};

/// A backend's own connection, under a name no other object uses, so that letting it go never cuts off
/// another backend. Closed by open(); let go with the object. Reached like an optional: `bus->call(...)`.
class BusClient {
public:
    /// `prefix` and `owner` make the connection's name; nothing is opened yet.
    BusClient(BusKind kind, std::string_view prefix, const void* owner)
        : kind_(kind), name_(uniqueConnectionName(prefix, owner)), bus_(QString()) {}
    ~BusClient() {
        if (bus_.isConnected()) QDBusConnection::disconnectFromBus(name_);
    }
    BusClient(const BusClient&) = delete;
    BusClient& operator=(const BusClient&) = delete;

    /// Connects to `address` (empty: busAddress()); false when not connected. `who` names the backend in
    /// the log.
    bool open(const std::string& address, std::string_view who) {
        bus_ = openBus(kind_, address, name_, who);
        return bus_.isConnected();
    }

    /// The unique name that owns `service` now, or "" when nobody does.
    std::string owner(const QString& service, int timeoutMs = 2000) const {
        return busNameOwner(bus_, service, timeoutMs);
    }

    QDBusConnection& operator*() { return bus_; }
    const QDBusConnection& operator*() const { return bus_; }
    QDBusConnection* operator->() { return &bus_; }
    const QDBusConnection* operator->() const { return &bus_; }

private:
    BusKind kind_;
    QString name_;
    QDBusConnection bus_;
};

/// There is an application object to deliver bus signals.
bool haveApplication();

/// The process's one `Backend`, made on first use and started when there is an application to deliver its
/// signals. It is never freed, like its bus connection: one let go after the application is gone is never
/// freed either.
template <class Backend>
Backend& processBackend() {
    static Backend* backend = [] {
        auto* made = new Backend();
        if (haveApplication()) made->start();
        return made;
    }();
    return *backend;
}

}  // namespace platform
