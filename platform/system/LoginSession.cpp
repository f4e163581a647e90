#include "platform/system/LoginSession.h"

#include <unistd.h>
#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"
#include "platform/system/Logind.h"

namespace platform {

namespace {

const BusObject& manager = logindManager();
const QString& login1 = manager.service;
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString userInterface = QStringLiteral("org.freedesktop.login1.User");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A bus call made on the main actor waits no longer than this.
constexpr int callTimeoutMs = 2000;

const Logger& log() {
    static const Logger logger("session");
    return logger;
}

// The signal whose subscription start() finds refused (tests); main actor only.
std::optional<std::string> refusedSignal;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

QVariant readProperty(QDBusConnection& bus, const QString& path, const QString& interface, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(login1, path, propertiesInterface, QStringLiteral("Get"));
    call << interface << name;
    QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
}

QString objectPathReply(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
}

/// The session of this process: by its id (`id`, else $XDG_SESSION_ID), else by this process, else the user's
/// display session; "" when logind knows none. Blocking calls: off the main actor.
QString findSessionPath(QDBusConnection& bus, const std::string& id) {
    if (!id.empty()) {
        QDBusMessage call = manager.call(QStringLiteral("GetSession"));
        call << QString::fromStdString(id);
        QString path = objectPathReply(bus.call(call, QDBus::Block, callTimeoutMs));
        if (!path.isEmpty()) return path;
    }
    QDBusMessage byPid = manager.call(QStringLiteral("GetSessionByPID"));
    byPid << static_cast<quint32>(getpid());
    QString path = objectPathReply(bus.call(byPid, QDBus::Block, callTimeoutMs));
    if (!path.isEmpty()) return path;
    // A program started outside the session (a user service) follows the user's display session.
    QDBusMessage user = manager.call(QStringLiteral("GetUser"));
    user << static_cast<quint32>(getuid());
    QString userPath = objectPathReply(bus.call(user, QDBus::Block, callTimeoutMs));
    if (userPath.isEmpty()) return {};
    QVariant display = readProperty(bus, userPath, userInterface, QStringLiteral("Display"));
    if (!display.canConvert<QDBusArgument>()) return {};
    QString displayId;
    QDBusObjectPath displayPath;
    const QDBusArgument argument = display.value<QDBusArgument>();
    argument.beginStructure();
    argument >> displayId >> displayPath;
    argument.endStructure();
    if (displayPath.path() == QStringLiteral("/")) return {};
    return displayPath.path();
}

}  // namespace

std::string_view text(SessionEvent::Kind kind) {
    switch (kind) {
        case SessionEvent::Kind::locked: return "locked";
        case SessionEvent::Kind::unlocked: return "unlocked";
        case SessionEvent::Kind::becameActive: return "became-active";
        case SessionEvent::Kind::resignedActive: return "resigned-active";
        case SessionEvent::Kind::willSleep: return "will-sleep";
        case SessionEvent::Kind::didWake: return "did-wake";
        case SessionEvent::Kind::willPowerOff: return "will-power-off";
    }
    return "unknown";
}

LoginSession::LoginSession(Options options) : options_(std::move(options)) {}

LoginSession::~LoginSession() {}

LoginSession& LoginSession::shared() { return processBackend<LoginSession>(); }

ScopedRefusedSessionSignal::ScopedRefusedSessionSignal(std::string signal)
    : previous_(std::exchange(refusedSignal, std::move(signal))) {}

ScopedRefusedSessionSignal::~ScopedRefusedSessionSignal() { refusedSignal = std::move(previous_); }

void LoginSession::start() {
    if (tried_) return;
    tried_ = true;
    const std::string id = options_.sessionId.empty() ? environment("XDG_SESSION_ID") : options_.sessionId;
    auto found = std::make_shared<QString>();
    bus_.openInBackground(
        options_.busAddress, "logind", [found, id](QDBusConnection& bus) { *found = findSessionPath(bus, id); },
        [this, found](bool connected) {
            if (connected)
                watch(*found);
            else
                fail(bus_.problem());
        });
}

void LoginSession::watch(const QString& sessionPath) {
    if (sessionPath.isEmpty()) {
        log().error("logind: no session found for this process; lock signals are not available");
        fail("logind knows no session of this process");
        return;
    }
    sessionPath_ = sessionPath;
    if (!subscribe()) {
        // The desk goes with the subscriptions that were made: a session that did not start delivers nothing.
        desk_.reset();
        sessionPath_.clear();
        log().error("logind: couldn't subscribe to the session's signals");
        fail("the session's signals could not be subscribed to");
        return;
    }
    started_ = true;
    settled_ = true;
    bus_.whenLost([this] { lose(); });
    readProperties();
}

bool LoginSession::subscribe() {
    // The service name in each match makes the bus deliver only what the owner of login1 sends. All five
    // go through the desk, so that they keep the order the bus gave them.
    desk_ = std::make_unique<SignalDesk>("login");
    const BusObject session{login1, sessionPath_, sessionInterface};
    const BusObject sessionProperties{login1, sessionPath_, propertiesInterface};
    auto take = [this](void (LoginSession::*handler)(const QDBusMessage&, Date)) {
        return [this, handler](const QDBusMessage& message, Date arrived) { (this->*handler)(message, arrived); };
    };
    auto untimed = [this](void (LoginSession::*handler)(const QDBusMessage&)) {
        return [this, handler](const QDBusMessage& message, Date) { (this->*handler)(message); };
    };
    auto subscribe = [this](const BusObject& object, const QString& signal, SignalDesk::Handler handler,
                            SignalDesk::Fold fold = SignalDesk::Fold::none) {
        if (refusedSignal && *refusedSignal == signal.toStdString()) return false;
        return desk_->subscribe(*bus_, object, signal, std::move(handler), fold);
    };
    bool ok = subscribe(session, QStringLiteral("Lock"), take(&LoginSession::onLock));
    ok = subscribe(session, QStringLiteral("Unlock"), take(&LoginSession::onUnlock)) && ok;
    ok = subscribe(sessionProperties, QStringLiteral("PropertiesChanged"), take(&LoginSession::onSessionProperties)) &&
         ok;
    // A sleep and its wake that the main actor has not taken yet are dropped when the next sleep comes: a storm
    // of them costs it two at a time, and an unlock is not queued behind thousands.
    ok = subscribe(manager, QStringLiteral("PrepareForSleep"), untimed(&LoginSession::onPrepareForSleep),
                   SignalDesk::Fold::back) &&
         ok;
    ok = subscribe(manager, QStringLiteral("PrepareForShutdown"), untimed(&LoginSession::onPrepareForShutdown)) && ok;
    return ok;
}

void LoginSession::readProperties() {
    QDBusMessage call = QDBusMessage::createMethodCall(login1, sessionPath_, propertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << sessionInterface;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto properties = qdbus_cast<QVariantMap>(reply.arguments().first());
            // The signals subscribed before the question: one that came meanwhile is newer than the answer.
            if (!lockedTold_ && properties.contains(QStringLiteral("LockedHint")))
                lockedHint_ = properties.value(QStringLiteral("LockedHint")).toBool();
            if (!activeTold_ && properties.contains(QStringLiteral("Active")))
                active_ = properties.value(QStringLiteral("Active")).toBool();
        }
        log().notice("logind: watching {}, locked {}, active {}", Public(sessionPath_.toStdString()), lockedHint_,
                     active_);
    });
}

void LoginSession::fail(std::string problem) {
    started_ = false;
    settled_ = true;
    problem_ = std::move(problem);
    blindness_ = problem_;
}

void LoginSession::lose() {
    if (!started_) return;
    log().error("logind: the system bus went away; lock and unlock signals are not seen any more");
    fail("the system bus went away");
}

std::string LoginSession::login1Owner() const { return bus_.owner(login1, callTimeoutMs); }

bool LoginSession::fromLogind(const QDBusMessage& message) {
    // The bus already filters by the name's owner; a sender that still differs is not logind. A unique name is
    // never given to another connection, so the last owner seen needs no call: a storm of signals waits on
    // no bus call.
    const std::string sender = message.service().toStdString();
    if (!lastLogind_.empty() && sender == lastLogind_) return true;
    lastLogind_ = login1Owner();
    return !lastLogind_.empty() && sender == lastLogind_;
}

void LoginSession::send(SessionEvent::Kind kind, std::string sender, Date at, bool repeated) {
    // A second report of the same change goes out too, but the log tells of each change once.
    if (repeated)
        log().debug("logind: {} again", Public(text(kind)));
    else
        log().info("logind: {}", Public(text(kind)));
    // The event keeps the signal's time; a main actor slow to take it is worth knowing all the same.
    if (const double waited = Date::now().since(at); waited >= 0.5)
        log().notice("logind: {} taken {} ms after its signal arrived", Public(text(kind)),
                     static_cast<long>(waited * 1000));
    events_.send(SessionEvent{kind, std::move(sender), at});
}

void LoginSession::setLockedHint(bool locked, const std::string& sender, Date at) {
    lockedTold_ = true;
    bool was = lockedHint_;
    lockedHint_ = locked;
    if (locked && !was) send(SessionEvent::Kind::locked, sender, at);
    if (!locked && was) send(SessionEvent::Kind::unlocked, sender, at);
}

void LoginSession::setActive(bool active) {
    activeTold_ = true;
    bool was = active_;
    active_ = active;
    if (active && !was) send(SessionEvent::Kind::becameActive, {});
    if (!active && was) send(SessionEvent::Kind::resignedActive, {});
}

void LoginSession::onLock(const QDBusMessage& message, Date arrived) {
    if (!fromLogind(message)) return;
    // The Lock signal asks the session's locker to lock; LockedHint follows once it has. Report the first.
    setLockedHint(true, message.service().toStdString(), arrived);
}

void LoginSession::onUnlock(const QDBusMessage& message, Date arrived) {
    if (!fromLogind(message)) return;
    // Always reported: a second report of the same unlock is dropped by the unlock monitor's limit, while
    // a missed one would let an unlock through unseen.
    const bool told = !lockedHint_;  // LockedHint turned off first and told of this unlock already
    lockedHint_ = false;
    lockedTold_ = true;
    send(SessionEvent::Kind::unlocked, message.service().toStdString(), arrived, told);
}

void LoginSession::onSessionProperties(const QDBusMessage& message, Date arrived) {
    const QVariantList args = message.arguments();
    if (args.size() < 3 || args[0].toString() != sessionInterface) return;
    const auto changed = qdbus_cast<QVariantMap>(args[1]);
    const QStringList invalidated = args[2].toStringList();
    if (changed.contains(QStringLiteral("Active")))
        setActive(changed.value(QStringLiteral("Active")).toBool());
    else if (invalidated.contains(QStringLiteral("Active"))) {
        QVariant active = readProperty(*bus_, sessionPath_, sessionInterface, QStringLiteral("Active"));
        if (active.isValid()) setActive(active.toBool());
    }
    if (changed.contains(QStringLiteral("LockedHint")))
        setLockedHint(changed.value(QStringLiteral("LockedHint")).toBool(), {}, arrived);
    else if (invalidated.contains(QStringLiteral("LockedHint"))) {
        QVariant locked = readProperty(*bus_, sessionPath_, sessionInterface, QStringLiteral("LockedHint"));
        if (locked.isValid()) setLockedHint(locked.toBool(), {}, arrived);
    }
}

void LoginSession::onPrepareForSleep(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.isEmpty() || !fromLogind(message)) return;
    send(args[0].toBool() ? SessionEvent::Kind::willSleep : SessionEvent::Kind::didWake,
         message.service().toStdString());
}

void LoginSession::onPrepareForShutdown(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.isEmpty() || !args[0].toBool() || !fromLogind(message)) return;
    send(SessionEvent::Kind::willPowerOff, message.service().toStdString());
}

}  // namespace platform
