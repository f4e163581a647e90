#pragma once
// The desktop's notification server (org.freedesktop.Notifications on the session bus) as the program's
// notification centre. A request's trigger time runs on the uptime clock of the main run loop; when it
// has passed the notice goes to the server. The category and thread travel as hints
// ("x-vestagon-category", "x-vestagon-thread"), the default sound as "sound-name".
//
// While the program is the active application the delegate is asked first, and a notice it does not present
// is not sent. Every notice offers the server's "default" action; a click (ActionInvoked "default", sent by
// the owner of the server's name) reaches the delegate's didReceive. The server keeps no list it gives out,
// so the delivered list is empty. A notice added under an identifier that is on the screen replaces it
// (replaces_id), and removing it closes it (CloseNotification).
#include <QDBusConnection>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/BusConnection.h"
#include "platform/system/UserNotifications.h"

namespace platform {

class DesktopNotificationCenter final : public UserNotificationCenter {
public:
    struct Options {
        /// The session bus; empty: $DBUS_SESSION_BUS_ADDRESS.
        std::string busAddress;
        std::string appName = "Vestagon";
        /// Whether the program is the active application; none: a Qt GUI application's state.
        std::function<bool()> isActive = nullptr;
    };

    DesktopNotificationCenter() : DesktopNotificationCenter(Options()) {}
    explicit DesktopNotificationCenter(Options options);
    ~DesktopNotificationCenter() override;

    void registerCategories(const std::vector<NotificationCategory>& categories) override;
    /// True when a notification server answers on the session bus.
    Async<bool> requestAuthorization() override;
    void add(NotificationRequest request) override;
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers) override;

    const std::vector<NotificationCategory>& categories() const { return categories_; }
    /// The arguments of Notify for a request: the hints.
    static QVariantMap hintsFor(const NotificationContent& content);

    /// A click on the notice the server numbered `id`, from `sender` (ignored unless it owns the server's name).
    void actionInvoked(quint32 id, const QString& action, const QString& sender);

private:
    bool connect();
    void post(const NotificationRequest& request);
    bool programIsActive() const;

    Options options_;
    BusClient bus_{BusKind::session, "vestagon-notices", this};
    bool tried_ = false;
    std::vector<NotificationCategory> categories_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<class NotificationActionReceiver> receiver_;
    std::map<quint32, DeliveredNotification> shown_;
    /// The server's number of the notice shown for each request identifier.
    std::map<std::string, quint32> numbers_;
};

}  // namespace platform
