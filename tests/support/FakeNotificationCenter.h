#pragma once
// A notification centre that records what it is given and answers permission requests as told.
#include <string>
#include <vector>

#include "platform/system/UserNotifications.h"

namespace testsupport {

class FakeNotificationCenter final : public platform::UserNotificationCenter {
public:
    void registerCategories(const std::vector<platform::NotificationCategory>& categories) override {
        categories_ = categories;
        ++registrations_;
    }
    platform::Async<bool> requestAuthorization() override {
        ++authorizationRequests_;
        co_return grants;
    }
    void add(platform::NotificationRequest request) override { requests_.push_back(std::move(request)); }
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers) override {
        removed.insert(removed.end(), identifiers.begin(), identifiers.end());
    }
    /// The identifiers removeDeliveredNotifications() was given, in order.
    std::vector<std::string> removed;
    platform::Async<std::vector<platform::DeliveredNotification>> deliveredNotifications() override {
        co_return delivered;
    }

    /// What the centre still holds, for deliveredNotifications().
    std::vector<platform::DeliveredNotification> delivered;

    bool grants = true;
    const std::vector<platform::NotificationCategory>& categories() const { return categories_; }
    const std::vector<platform::NotificationRequest>& requests() const { return requests_; }
    int registrations() const { return registrations_; }
    int authorizationRequests() const { return authorizationRequests_; }

private:
    std::vector<platform::NotificationCategory> categories_;
    std::vector<platform::NotificationRequest> requests_;
    int registrations_ = 0;
    int authorizationRequests_ = 0;
};

}  // namespace testsupport
