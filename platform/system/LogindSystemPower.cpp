#include "platform/system/LogindSystemPower.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QTimer>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"
#include "platform/system/Logind.h"

namespace platform {

namespace {

const BusObject& manager = logindManager();
const QString& login1 = manager.service;
constexpr int callTimeoutMs = 2000;

const Logger& log() {
    static const Logger logger("watch");
    return logger;
}

void release(const std::shared_ptr<int>& lock) {
    if (!lock || *lock < 0) return;
    ::close(*lock);
    *lock = -1;
}

}  // namespace

LogindSystemPower::LogindSystemPower(Handler handler, Options options)
    : handler_(std::move(handler)), options_(std::move(options)) {}

LogindSystemPower::~LogindSystemPower() {
    release(lock_);
    release(handed_);
}

void LogindSystemPower::detach() {
    handler_ = [](Message, const Allow& allow) { allow(); };
    release(lock_);
    release(handed_);
    registered_ = false;
    detached_ = true;
}

void LogindSystemPower::start() {
    if (tried_) return;
    tried_ = true;
    bus_.openInBackground(options_.busAddress, "logind", nullptr, [this](bool connected) {
        if (!connected || !subscribe()) {
            settled_ = true;
            return;
        }
        log().info("power: listening for sleep and shut-down");
        takeLockAgain();
    });
}

bool LogindSystemPower::subscribe() {
    desk_ = std::make_unique<SignalDesk>("power");
    bool ok = desk_->subscribe(
        *bus_, manager, QStringLiteral("PrepareForSleep"),
        [this](const QDBusMessage& message, Date) { onPrepareForSleep(message); }, SignalDesk::Fold::back);
    ok = desk_->subscribe(*bus_, manager, QStringLiteral("PrepareForShutdown"),
                          [this](const QDBusMessage& message, Date) { onPrepareForShutdown(message); }) &&
         ok;
    if (!ok) desk_.reset();
    return ok;
}

QDBusMessage LogindSystemPower::inhibitCall() const {
    QDBusMessage call = manager.call(QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:shutdown") << QStringLiteral("Vestagon")
         << QStringLiteral("Telling the Vestagon service before the computer sleeps") << QStringLiteral("delay");
    return call;
}

void LogindSystemPower::takeLockAgain() {
    // A lock still held for the sleep before (its receiver has not allowed it yet) goes with that sleep: the
    // next one needs its own.
    if (holdsNextLock() || detached_ || locking_) return;
    locking_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(inhibitCall(), callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        locking_ = false;
        if (!detached_ && !holdsNextLock()) tookLock(done->reply());
        done->deleteLater();
        // The start's first lock: registered when logind gave it.
        if (!settled_) {
            registered_ = !detached_ && holdsLock();
            settled_ = true;
        }
    });
}

void LogindSystemPower::tookLock(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
    if (!descriptor.isValid()) return;
    // The reply's descriptor closes with it: keep a duplicate of our own.
    int fd = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return;
    lock_ = std::make_shared<int>(fd);
}

bool LogindSystemPower::fromLogind(const QDBusMessage& message) {
    // A unique name is never given to another connection: the last owner seen needs no call.
    const std::string sender = message.service().toStdString();
    if (!login1Owner_.empty() && sender == login1Owner_) return true;
    login1Owner_ = bus_.owner(login1, callTimeoutMs);
    return !login1Owner_.empty() && sender == login1Owner_;
}

void LogindSystemPower::deliver(Message message) {
    std::shared_ptr<int> lock = lock_;
    if (holdsLock()) handed_ = lock;
    Allow allow = [lock] { release(lock); };
    if (!lock) {
        // No lock held: nothing is delayed, but the receiver still hears of the sleep.
        handler_(message, [] {});
        return;
    }
    handler_(message, std::move(allow));
}

void LogindSystemPower::onPrepareForSleep(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.isEmpty() || !fromLogind(message)) return;
    if (!args[0].toBool()) {
        takeLockAgain();
        return;
    }
    // Its wake is queued behind it: logind is done waiting, and the lock held now serves the next sleep.
    if (desk_->overtaken()) {
        log().debug("power: a sleep already followed by its wake, not told");
        return;
    }
    deliver(Message::willSleep);
}

void LogindSystemPower::onPrepareForShutdown(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.isEmpty() || !fromLogind(message)) return;
    if (!args[0].toBool()) {
        takeLockAgain();
        return;
    }
    // One turn later, so that the session's power-off notice (on its own connection) is handled first.
    QTimer::singleShot(0, this, [this] { deliver(Message::willPowerOff); });
    log().info("power: shut-down announced");
}

}  // namespace platform
