#pragma once
// A device-token source for tests: it keeps the program's request and delivers a token when told.
#include <utility>

#include "platform/system/RemoteNotifications.h"

namespace testsupport {

class FakeRemoteNotifications final : public platform::RemoteNotificationSource {
public:
    int requests = 0;

    void registerForRemoteNotifications(Delivery delivery) override {
        ++requests;
        delivery_ = std::move(delivery);
    }
    /// Delivers `token` to the latest request; false when nobody asked.
    bool deliver(const platform::Data& token) {
        if (!delivery_) return false;
        delivery_(token);
        return true;
    }

private:
    Delivery delivery_;
};

}  // namespace testsupport
