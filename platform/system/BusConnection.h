#pragma once
// Private D-Bus connections of the live backends: each backend opens its own, by address, so that the
// bus is the one the environment names when the backend starts (tests point it at a private bus).
//
// A bus is given to Qt only once it has answered within a bound, and the main actor's backends open theirs on a
// queue of their own: a bus that takes the connection but never answers costs a bounded wait off the main
// thread, never the start or the process. A connection that ends under its backend (the bus daemon gone) is
// told to it.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class BusKind { session, system };

/// The address of the bus of `kind` as the environment names it: $DBUS_SESSION_BUS_ADDRESS, else the user's
/// bus at its standard place ("unix:path=$XDG_RUNTIME_DIR/bus", when a socket is there);
/// $DBUS_SYSTEM_BUS_ADDRESS, else the standard system socket. Empty when there is no session bus.
std::string busAddress(BusKind kind);

/// How long a bus has to answer a new connection before it counts as one that does not answer.
inline constexpr int busAnswerTimeoutMs = 3000;

/// A connection opened, or why none was.
struct BusOpening {
    QDBusConnection connection{QString()};
    /// Why it is not connected, in words for the owner: "no system bus", "the system bus did not answer", "the
    /// system bus refused the connection"; empty when it is.
    std::string problem;
};

/// Opens a connection named `name` to `address`, or, when that is empty, to busAddress(kind); a failure is logged
/// with `who`. Qt's own connect waits for the bus's answer to its Hello without a bound, on the one D-Bus thread
/// of the process (every connection's traffic waits with it), and aborts the process when no answer comes. So the
/// bus must first answer the Hello of a bare connection of ours within `timeoutMs`; one that does not is taken as
/// mute for a minute, and opens of its address then fail at once. Blocks the calling thread that long at most:
/// the main actor opens through BusClient::openInBackground().
BusOpening tryOpenBus(BusKind kind, const std::string& address, const QString& name, std::string_view who,
                      int timeoutMs = busAnswerTimeoutMs);

/// tryOpenBus()'s connection: not connected when it failed.
QDBusConnection openBus(BusKind kind, const std::string& address, const QString& name, std::string_view who);

/// The unique name that owns `name` on `bus` now, or "" when nobody does (or the bus cannot answer within
/// `timeoutMs`).
std::string busNameOwner(const QDBusConnection& bus, const QString& name, int timeoutMs = 2000);

/// A connection name no other object of the process uses, nor any made at its address later.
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
///
///   bus_.openInBackground(address, "power", nullptr, [this](bool connected) { if (connected) subscribe(); });
class BusClient {
public:
    /// `prefix` and `owner` make the connection's name; nothing is opened yet.
    BusClient(BusKind kind, std::string_view prefix, const void* owner);
    ~BusClient();
    BusClient(const BusClient&) = delete;
    BusClient& operator=(const BusClient&) = delete;

    /// Connects to `address` (empty: busAddress()), blocking as tryOpenBus() does; false when not connected.
    /// `who` names the backend in the log.
    bool open(const std::string& address, std::string_view who);

    /// Connects as open() does, but off the calling thread: on the process's queue of bus openings, one at a
    /// time, so that a bus that does not answer is waited for once. Once connected, `there` (when given) runs on
    /// that queue with the connection, for the blocking calls that belong to the start (it takes what it needs
    /// by value: it may run after the client has gone); then `ready` runs on the main actor with whether it is
    /// connected, when the loop gets to it or in finishOpening(), never once the client has gone. The runtime's
    /// end waits for an opening under way. Without a runtime it opens at once, as open() does. Once per client;
    /// main actor.
    void openInBackground(const std::string& address, std::string_view who, std::function<void(QDBusConnection&)> there,
                          std::function<void(bool connected)> ready);

    /// Waits up to `within` for the opening under way, then finishes it here (its `ready` runs now, not when the
    /// loop gets to it): for a start that should not go on before the bus is open or known missing. True when
    /// no opening is left under way. Main actor.
    bool finishOpening(std::chrono::milliseconds within);

    /// Why the last open failed (BusOpening::problem); empty while connected and before an open.
    const std::string& problem() const { return problem_; }

    /// Runs `lost` on the main actor when the connection ends under the client (the bus daemon ended or closed
    /// it); once, and never after the client has gone. Main actor, once connected.
    void whenLost(std::function<void()> lost);

    /// The unique name that owns `service` now, or "" when nobody does.
    std::string owner(const QString& service, int timeoutMs = 2000) const {
        return busNameOwner(bus_, service, timeoutMs);
    }

    QDBusConnection& operator*() { return bus_; }
    const QDBusConnection& operator*() const { return bus_; }
    QDBusConnection* operator->() { return &bus_; }
    const QDBusConnection* operator->() const { return &bus_; }

private:
    struct Opening;
    void took(BusOpening opening);
    /// Hands the finished opening to the client and runs its `ready`.
    void deliver();

    BusKind kind_;
    QString name_;
    QDBusConnection bus_;
    std::string problem_;
    std::shared_ptr<Opening> opening_;    // the background opening not yet handed over
    std::unique_ptr<QObject> lossWatch_;  // receives the connection's Disconnected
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
