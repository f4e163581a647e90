#pragma once
// This login session as logind (org.freedesktop.login1) sees it, over the system bus: the screen locked and
// unlocked, the session made active or left (user switching), sleep and wake, and shut-down.
//
// Signals are taken only from the bus name that owns org.freedesktop.login1; the lock state is kept from
// the session's LockedHint and Active properties. The signals are taken on a thread of their own
// (SignalDesk), so that each event carries the time its signal arrived, however busy the main actor was.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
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

    /// Connects, finds the session and subscribes. False, and nothing delivered, when logind or the
    /// session cannot be reached or a subscription is refused (those made by then are ended). A second call
    /// does nothing and answers as the first did.
    bool start();
    bool isStarted() const { return started_; }
    /// Why start() failed, in words ("no system bus", ...); empty once started or before it was tried.
    const std::string& problem() const { return problem_; }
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
    QString findSessionPath();
    void readProperties();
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
    bool lockedHint_ = false;
    bool active_ = true;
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
