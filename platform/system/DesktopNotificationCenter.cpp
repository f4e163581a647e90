#include "platform/system/DesktopNotificationCenter.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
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

/// Receives the server's ActionInvoked with its sender (Qt needs a slot for a D-Bus signal).
class NotificationActionReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit NotificationActionReceiver(DesktopNotificationCenter& centre) : centre_(centre) {}

public Q_SLOTS:
    void actionInvoked(quint32 id, const QString& action) { centre_.actionInvoked(id, action, message().service()); }

private:
    DesktopNotificationCenter& centre_;
};

UserNotificationCenter& UserNotificationCenter::current() {
    static DesktopNotificationCenter* centre = new DesktopNotificationCenter();  // lives for the process
    return *centre;
}

DesktopNotificationCenter::DesktopNotificationCenter(Options options) : options_(std::move(options)) {}

DesktopNotificationCenter::~DesktopNotificationCenter() {
    *alive_ = false;
    if (receiver_ && bus_->isConnected())
        bus_->disconnect(service, path, interface, QStringLiteral("ActionInvoked"), receiver_.get(),
                         SLOT(actionInvoked(quint32, QString)));
}

bool DesktopNotificationCenter::connect() {
    if (tried_) return bus_->isConnected();
    tried_ = true;
    if (!bus_.open(options_.busAddress, "notices")) return false;
    receiver_ = std::make_unique<NotificationActionReceiver>(*this);
    if (!bus_->connect(service, path, interface, QStringLiteral("ActionInvoked"), receiver_.get(),
                       SLOT(actionInvoked(quint32, QString))))
        log().error("notices: clicks will not be heard");
    return true;
}

void DesktopNotificationCenter::registerCategories(const std::vector<NotificationCategory>& categories) {
    categories_ = categories;
}

Async<bool> DesktopNotificationCenter::requestAuthorization() {
    if (!connect()) co_return false;
    // The desktop asks nobody's permission; a server that answers shows notices.
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    QDBusMessage reply = bus_->call(call, QDBus::Block, 2000);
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

bool DesktopNotificationCenter::programIsActive() const {
    if (options_.isActive) return options_.isActive();
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void DesktopNotificationCenter::post(const NotificationRequest& request) {
    if (!connect()) return;
    DeliveredNotification notification{request.identifier, request.content, Date::now()};
    if (auto d = delegate(); d && programIsActive()) {
        PresentationOptions options = d->willPresent(notification);
        if (!options.presents()) return;
        if (!options.sound) notification.content.defaultSound = false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    auto shownBefore = numbers_.find(notification.identifier);
    quint32 replaces = shownBefore == numbers_.end() ? 0 : shownBefore->second;
    call << QString::fromStdString(options_.appName) << replaces << QString()
         << QString::fromStdString(notification.content.title) << QString::fromStdString(notification.content.body)
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hintsFor(notification.content)
         << qint32(-1);
    // The server's number for the notice lets a click find it again.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call), receiver_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver_.get(),
                     [this, alive = alive_, notification](QDBusPendingCallWatcher* w) {
                         QDBusPendingReply<quint32> reply = *w;
                         w->deleteLater();
                         if (!*alive) return;
                         if (reply.isError()) {
                             log().error("notices: {} not shown: {}", Public(notification.identifier),
                                         Public(reply.error().message().toStdString()));
                             return;
                         }
                         auto& number = numbers_[notification.identifier];
                         if (number && number != reply.value()) shown_.erase(number);
                         number = reply.value();
                         shown_[number] = notification;
                     });
}

void DesktopNotificationCenter::removeDeliveredNotifications(const std::vector<std::string>& identifiers) {
    for (const auto& identifier : identifiers) {
        auto it = numbers_.find(identifier);
        if (it == numbers_.end()) continue;
        quint32 number = it->second;
        numbers_.erase(it);
        shown_.erase(number);
        if (!connect()) continue;
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                           QStringLiteral("CloseNotification"));
        call << number;
        bus_->asyncCall(call);
    }
}

void DesktopNotificationCenter::actionInvoked(quint32 id, const QString& action, const QString& sender) {
    if (action != QStringLiteral("default")) return;
    auto owner = bus_->interface() ? bus_->interface()->serviceOwner(service).value() : QString();
    if (owner.isEmpty() || sender != owner) {
        log().error("notices: a click from another sender was ignored");
        return;
    }
    auto it = shown_.find(id);
    if (it == shown_.end()) return;
    if (auto d = delegate()) d->didReceive(it->second);
}

}  // namespace platform

#include "DesktopNotificationCenter.moc"
