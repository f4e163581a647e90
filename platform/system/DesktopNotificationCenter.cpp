#include "platform/system/DesktopNotificationCenter.h"

#include <QDBusMessage>
#include <QStringList>
#include <algorithm>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/BusConnection.h"

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

const Logger& log() {
    static const Logger logger("notices");
    return logger;
}

}  // namespace

UserNotificationCenter& UserNotificationCenter::current() {
    static DesktopNotificationCenter* centre = new DesktopNotificationCenter();  // lives for the process
    return *centre;
}

DesktopNotificationCenter::DesktopNotificationCenter(Options options)
    : options_(std::move(options)),
      connectionName_(uniqueConnectionName("vestagon-notices", this)),
      bus_(QString()) {}

DesktopNotificationCenter::~DesktopNotificationCenter() {
    *alive_ = false;
    if (bus_.isConnected()) QDBusConnection::disconnectFromBus(connectionName_);
}

bool DesktopNotificationCenter::connect() {
    if (tried_) return bus_.isConnected();
    tried_ = true;
    bus_ = openBus(BusKind::session, options_.busAddress, connectionName_, "notices");
    return bus_.isConnected();
}

void DesktopNotificationCenter::registerCategories(const std::vector<NotificationCategory>& categories) {
    categories_ = categories;
}

Async<bool> DesktopNotificationCenter::requestAuthorization() {
    if (!connect()) co_return false;
    // The desktop asks nobody's permission; a server that answers shows notices.
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    QDBusMessage reply = bus_.call(call, QDBus::Block, 2000);
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QVariantMap DesktopNotificationCenter::hintsFor(const NotificationContent& content) {
    QVariantMap hints;
    if (!content.categoryIdentifier.empty())
        hints.insert(QStringLiteral("x-vestagon-category"), QString::fromStdString(content.categoryIdentifier));
    if (!content.threadIdentifier.empty())
        hints.insert(QStringLiteral("x-vestagon-thread"), QString::fromStdString(content.threadIdentifier));
    if (content.defaultSound) hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vestagon"));
    return hints;
}

void DesktopNotificationCenter::add(NotificationRequest request) {
    auto& loop = runtime().loop();
    double due = clockSeconds(ClockKind::uptime) + std::max(0.0, request.triggerSeconds);
    loop.schedule(ClockKind::uptime, due, [this, alive = alive_, request = std::move(request)] {
        if (*alive) post(request);
    });
}

void DesktopNotificationCenter::post(const NotificationRequest& request) {
    if (!connect()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    call << QString::fromStdString(options_.appName) << quint32(0) << QString()
         << QString::fromStdString(request.content.title) << QString::fromStdString(request.content.body)
         << QStringList() << hintsFor(request.content) << qint32(-1);
    // Nobody waits for the server's answer.
    if (!bus_.send(call)) log().error("notices: {} not sent", Public(request.identifier));
}

}  // namespace platform
