#include "Kestrane/upkeep/UpdateState.h"

#include "Kestrane/upkeep/UpdateWording.h"
#include "platform/system/UserNotifications.h"

namespace vestagon {

UpdateState::UpdateState(std::shared_ptr<platform::Defaults> defaults, Post post)
    : defaults_(std::move(defaults)), post_(std::move(post)) {}

constinit platform::SharedInstance<UpdateState> UpdateState::instance{
    [] { return std::make_shared<UpdateState>(platform::Defaults::standardShared(), &postUpdateNotice); }};

void UpdateState::remind(const std::string& version) {
    auto last = defaults_ ? defaults_->stringForKey(reminderVersionKey) : std::nullopt;
    if (!UpdateWording::shouldRemind(version, last)) return;
    // Recorded first: a notice that cannot be shown still counts as announced.
    if (defaults_) (void)defaults_->setString(reminderVersionKey, version);
    auto reminder = UpdateWording::reminder(version);
    if (post_) post_(reminder.title, reminder.body);
}

void UpdateState::postUpdateNotice(const std::string& title, const std::string& body) {
    platform::NotificationRequest request;
    request.identifier = noticeIdentifier;
    request.content.title = title;
    request.content.body = body;
    request.content.threadIdentifier = "updates";
    request.content.userInfo = platform::Json::object();
    request.content.userInfo["vestagon"] = "update";
    platform::UserNotificationCenter::current().add(std::move(request));
}

void UpdateState::removeDeliveredNotice() {
    platform::UserNotificationCenter::current().removeDeliveredNotifications({noticeIdentifier});
}

bool UpdateState::isUpdateNotification(const platform::Json& userInfo) {
    if (!userInfo.is_object()) return false;
    auto it = userInfo.find("vestagon");
    return it != userInfo.end() && it->is_string() && it->get<std::string>() == "update";
}

}  // namespace vestagon
