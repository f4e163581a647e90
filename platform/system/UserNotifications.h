#pragma once
// Local notices to the person at the computer: categories, a permission request and notice requests with a
// time-interval trigger. The program's centre is the desktop's notification server
// (org.freedesktop.Notifications); tests use a recording centre.
#include <memory>
#include <string>
#include <vector>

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

    bool operator==(const NotificationContent&) const = default;
};

struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    /// Seconds from adding the request to showing it.
    double triggerSeconds = 0;

    bool operator==(const NotificationRequest&) const = default;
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

    /// The desktop's notification server, made on first use.
    static UserNotificationCenter& current();
};

}  // namespace platform
