#pragma once
// Local notices to the person at the computer: categories, a permission request and notice requests with a
// time-interval trigger. The program's centre is the desktop's notification server
// (org.freedesktop.Notifications); tests use a recording centre.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Task.h"

namespace platform {

struct NotificationCategory {
    std::string identifier;
    /// Shown in place of the body where the desktop hides notice contents.
    std::string hiddenPreviewsBodyPlaceholder;

    bool operator==(const NotificationCategory&) const = default;
};

struct NotificationContent {
    std::string title;
    std::string body;
    bool defaultSound = false;
    std::string categoryIdentifier;
    std::string threadIdentifier;
    double relevanceScore = 0;
    /// What the program attaches for itself (an object); read back when the notice is shown or clicked.
    Json userInfo = Json::object();

    bool operator==(const NotificationContent&) const = default;
};

struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    /// Seconds from adding the request to showing it.
    double triggerSeconds = 0;

    bool operator==(const NotificationRequest&) const = default;
};

/// A notice as the centre shows it or holds it: its request's identifier, content and the time it was shown.
struct DeliveredNotification {
    std::string identifier;
    NotificationContent content;
    Date date;
};

/// How a notice is shown while the program is the active application.
struct PresentationOptions {
    bool banner = false;
    bool list = false;
    bool sound = false;

    bool presents() const { return banner || list; }
    bool operator==(const PresentationOptions&) const = default;
};

/// The program's answers for the centre: asked before a notice is shown while the program is the active
/// application, and told when the person clicks a notice. Main actor.
class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    virtual PresentationOptions willPresent(const DeliveredNotification& notification) = 0;
    virtual void didReceive(const DeliveredNotification& notification) = 0;
};

/// Registration of the notice categories; the centre conforms.
class NotificationCategoryRegistering {
public:
    virtual ~NotificationCategoryRegistering() = default;
    /// Makes `categories` the program's categories, replacing any registered before.
    virtual void registerCategories(const std::vector<NotificationCategory>& categories) = 0;
};

class UserNotificationCenter : public NotificationCategoryRegistering {
public:
    /// Asks to post notices with alerts and sound; the answer tells whether notices can be shown.
    virtual Async<bool> requestAuthorization() = 0;
    /// Shows the notice once its trigger time has passed. Returns at once; the outcome is not reported.
    virtual void add(NotificationRequest request) = 0;
    /// Takes the shown notices with these request identifiers off the screen (a notice added again under
    /// the same identifier replaces the one shown).
    virtual void removeDeliveredNotifications(const std::vector<std::string>& identifiers) { (void)identifiers; }

    /// The delegate; held weakly. None: every notice is shown, clicks go nowhere.
    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<UserNotificationCenterDelegate> delegate() const { return delegate_.lock(); }
    /// The notices the centre still holds, oldest first. The desktop's server keeps no list it gives out.
    virtual Async<std::vector<DeliveredNotification>> deliveredNotifications() {
        co_return std::vector<DeliveredNotification>{};
    }

    /// The desktop's notification server, made on first use.
    static UserNotificationCenter& current();

private:
    std::weak_ptr<UserNotificationCenterDelegate> delegate_;
};

}  // namespace platform
