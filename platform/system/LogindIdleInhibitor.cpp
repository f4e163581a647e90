#include "platform/system/LogindIdleInhibitor.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"
#include "platform/system/Logind.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("power");
    return logger;
}

}  // namespace

LogindIdleInhibitor::LogindIdleInhibitor(Options options)
    : options_(std::move(options)), connectionName_(uniqueConnectionName("vestagon-inhibit", this)) {}

LogindIdleInhibitor::~LogindIdleInhibitor() {
    for (auto& [id, fd] : held_) ::close(fd);
    QDBusConnection::disconnectFromBus(connectionName_);
}

std::optional<PowerAssertionID> LogindIdleInhibitor::preventIdleSleep(const std::string& name) {
    QDBusConnection bus = QDBusConnection(connectionName_);
    if (!bus.isConnected()) bus = openBus(BusKind::system, options_.busAddress, connectionName_, "stay awake");
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage ask = logindManager().call(QStringLiteral("Inhibit"));
    ask << QStringLiteral("idle") << QStringLiteral("Vestagon") << QString::fromStdString(name)
        << QStringLiteral("block");
    QDBusMessage reply = bus.call(ask, QDBus::Block, options_.callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        log().error("stay awake: logind refused the hold: {}", Public(reply.errorName().toStdString()));
        return std::nullopt;
    }
    auto descriptor = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
    if (!descriptor.isValid()) return std::nullopt;
    // The message's descriptor closes with it: keep a copy of our own.
    int fd = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    PowerAssertionID id = next_++;
    held_[id] = fd;
    return id;
}

void LogindIdleInhibitor::release(PowerAssertionID id) {
    auto it = held_.find(id);
    if (it == held_.end()) return;
    ::close(it->second);
    held_.erase(it);
}

}  // namespace platform
