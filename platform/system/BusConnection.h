#pragma once
// Private D-Bus connections of the live backends: each backend opens its own, by address, so that the
// bus is the one the environment names when the backend starts (tests point it at a private bus).
#include <QDBusConnection>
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

}  // namespace platform
