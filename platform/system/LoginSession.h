#pragma once
// This login session as logind (org.freedesktop.login1) sees it, over the system bus: the screen locked and
// unlocked, the session made active or left (user switching), sleep and wake, and shut-down.
//
// Signals are taken only from the bus name that owns org.freedesktop.login1; the lock state is kept from
// the session's LockedHint and Active properties. The signals are taken on a thread of their own
// (SignalDesk), so that each event carries the time its signal arrived, however busy the main actor was.
//
// The start connects and finds the session off the main actor (BusClient::openInBackground), so that a bus
// that does not answer holds the program's start no longer than the bound the program gives finishStart();
// until it has ended the session is neither watched nor blind. Blindness says why unlocks cannot be seen: the
// start failed, or the bus went away under it later.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Published.h"
#include "platform/system/BusConnection.h"
#include "platform/system/SessionEvent.h"
#include "platform/system/SignalDesk.h"

class QDBusMessage;

namespace platform {

class LoginSession : public QObject {
    Q_OBJECT
public:
    struct Options {
        /// The system bus; empty: $DBUS_SYSTEM_BUS_ADDRESS, else the standard system bus socket.
        std::string busAddress;
        /// The logind session id; empty: $XDG_SESSION_ID, else the session of this process, else the
        /// user's display session.
        std::string sessionId;
    };

    explicit LoginSession(Options options = {});
    ~LoginSession() override;
    LoginSession(const LoginSession&) = delete;
    LoginSession& operator=(const LoginSession&) = delete;

    /// The process's session, started on first use (needs a QCoreApplication).
    static LoginSession& shared();

    /// Connects and finds the session off the main actor, then subscribes and reads the lock state. When logind
    /// or the session cannot be reached or a subscription is refused (those made by then are ended), nothing is
    /// ever delivered and problem() says why. A second call does nothing. Main actor; needs a runtime.
    void start();
    /// Waits up to `within` for the start under way to reach the bus, and finishes it now rather than when the
    /// loop gets to it: the program calls it before it shows its tray, so that a guard that shows itself sees
    /// unlocks or says why not. True when the start has ended. Main actor.
    bool finishStart(std::chrono::milliseconds within) { return bus_.finishOpening(within) && settled_; }
    /// The session's signals are watched now: the start went through and the bus is still there.
    bool isStarted() const { return started_; }
    /// The start has ended, watching or not.
    bool isSettled() const { return settled_; }
    /// Why the session can't be watched, in words ("no system bus", "the system bus did not answer", "the system
    /// bus went away", ...); empty while it is watched and before the start has ended.
    const std::string& problem() const { return problem_; }
    /// problem() as it changes: none while the session is watched or the start is under way. Sends the current
    /// value first.
    Publisher<std::optional<std::string>> blindness() const { return blindness_.publisher(); }
    const QString& sessionPath() const { return sessionPath_; }

    /// The screen counts as locked while LockedHint is set or while the session is not the active one
    /// on its seat. False when the session is unknown.
    bool isScreenLocked() const { return started_ && (lockedHint_ || !active_); }

    /// The unique name that owns org.freedesktop.login1 now, or "" when nobody does.
    std::string login1Owner() const;

    /// Every event, on the main actor, in the order the bus delivered them.
    Publisher<SessionEvent> events() const { return events_.publisher(); }

private:
    // Each on the main actor, with the time the signal reached the program.
    void onLock(const QDBusMessage& message, Date arrived);
    void onUnlock(const QDBusMessage& message, Date arrived);
    void onSessionProperties(const QDBusMessage& message, Date arrived);
    void onPrepareForSleep(const QDBusMessage& message);
    void onPrepareForShutdown(const QDBusMessage& message);
    /// The rest of the start, on the main actor once the bus is open and the session looked up.
    void watch(const QString& sessionPath);
    bool subscribe();
    /// Asks for the lock state without waiting; what a signal told meanwhile stands over the answer.
    void readProperties();
    void fail(std::string problem);
    void lose();
    void setLockedHint(bool locked, const std::string& sender, Date at);
    void setActive(bool active);
    bool fromLogind(const QDBusMessage& message);
    /// Sends the event; `repeated`: the same change was told already, and the log tells it once.
    void send(SessionEvent::Kind kind, std::string sender, Date at = Date::now(), bool repeated = false);

    Options options_;
    std::string problem_;
    BusClient bus_{BusKind::system, "vestagon-login", this};
    QString sessionPath_;
    bool started_ = false;
    bool tried_ = false;
    bool settled_ = false;
    bool lockedHint_ = false;
    bool active_ = true;
    bool lockedTold_ = false;  // a signal set lockedHint_ since the start subscribed
    bool activeTold_ = false;  // likewise active_
    Published<std::optional<std::string>> blindness_{nullptr, std::nullopt};
    std::string lastLogind_;  // the unique name that owned login1 at the last signal
    Subject<SessionEvent> events_;
    std::unique_ptr<SignalDesk> desk_;  // after the bus, so that it goes first
};

/// Has LoginSession::start() find the subscription to `signal` ("Unlock", "PrepareForSleep", ...) refused, as a
/// bus that refused its match would, for the life of the object (tests; main actor).
class ScopedRefusedSessionSignal {
public:
    explicit ScopedRefusedSessionSignal(std::string signal);
    ~ScopedRefusedSessionSignal();
    ScopedRefusedSessionSignal(const ScopedRefusedSessionSignal&) = delete;
    ScopedRefusedSessionSignal& operator=(const ScopedRefusedSessionSignal&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace platform
