#pragma once
// The sleep hold on logind (org.freedesktop.login1): a delay inhibitor for "sleep:shutdown" taken at start
// and again after each wake, released by the will-sleep message's allow(). A wake that comes while its sleep is
// still held takes the next sleep's lock at once: the held one goes with its allow(). Signals are taken only
// from the bus name that owns org.freedesktop.login1.
//
// Nothing waits for logind on the main actor: the bus is opened in the background (BusClient::openInBackground),
// and the lock is asked for without waiting, at the start and after a wake, one request at a time. The owner of
// login1 is asked again only when a signal comes from another name than the last owner: a storm of sleeps and
// wakes costs the main actor no wait on the bus.
//
// The signals are taken through a desk of their own that folds sleeps and wakes the main actor has not taken
// yet, as the session's desk does, so that this stream ends on logind's last word as that one does; a sleep
// whose wake has reached the desk already is over, and is told to nobody: a stream lagging behind the
// session's cannot declare the guard asleep after the storm's last wake.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "platform/system/BusConnection.h"
#include "platform/system/SignalDesk.h"
#include "platform/system/SystemPower.h"

class QDBusMessage;

namespace platform {

class LogindSystemPower final : public QObject, public SystemPower {
    Q_OBJECT
public:
    struct Options {
        /// The system bus; empty: $DBUS_SYSTEM_BUS_ADDRESS, else the standard system bus socket.
        std::string busAddress;
    };

    explicit LogindSystemPower(Handler handler, Options options = {});
    ~LogindSystemPower() override;

    /// Connects, subscribes and asks for the first lock, all without waiting on the main actor. Without logind
    /// it never registers and no message ever comes. A second call does nothing.
    void start();
    bool isRegistered() const override { return registered_; }
    /// The start has ended: the first lock came, or the bus, the subscriptions or the lock were refused.
    bool isSettled() const { return settled_; }
    /// From now on every message is allowed at once, and the lock held now is let go.
    void detach();
    /// A lock is held now.
    bool holdsLock() const { return lock_ && *lock_ >= 0; }
    /// A lock is held now that no will-sleep message was handed (the next sleep's).
    bool holdsNextLock() const { return holdsLock() && lock_ != handed_; }

private:
    // Each on the main actor, from the desk.
    void onPrepareForSleep(const QDBusMessage& message);
    void onPrepareForShutdown(const QDBusMessage& message);
    bool fromLogind(const QDBusMessage& message);
    bool subscribe();
    /// Asks for a lock without waiting, unless one is held or asked for.
    void takeLockAgain();
    void tookLock(const QDBusMessage& reply);
    QDBusMessage inhibitCall() const;
    void deliver(Message message);

    Handler handler_;
    Options options_;
    BusClient bus_{BusKind::system, "vestagon-power", this};
    bool registered_ = false;
    bool tried_ = false;
    bool settled_ = false;
    bool detached_ = false;
    bool locking_ = false;     // a lock is asked for and its answer has not come
    std::string login1Owner_;  // the unique name that owned login1 at the last signal
    // The inhibitor's descriptor; shared with the allow() handed out, which closes it once.
    std::shared_ptr<int> lock_;
    // The lock last handed out with a will-sleep message: it goes with that sleep, not with the next one.
    std::shared_ptr<int> handed_;
    std::unique_ptr<SignalDesk> desk_;  // after the bus, so that it goes first
};

}  // namespace platform
