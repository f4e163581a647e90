#pragma once
// A scripted notification permission: answers `status` after `delay` seconds of virtual uptime (none: at
// once) and counts the readings.
#include "platform/runtime/Task.h"
#include "platform/system/NotificationPermission.h"

namespace testsupport {

class FakeNotificationPermission final : public platform::NotificationPermission {
public:
    platform::NotificationAuthorization status = platform::NotificationAuthorization::authorized;
    double delay = 0;
    int reads = 0;

    platform::Async<platform::NotificationAuthorization> authorizationStatus() override {
        ++reads;
        if (delay > 0) {
            auto wait = platform::sleepFor(delay);
            co_await wait;
        }
        co_return status;
    }
};

}  // namespace testsupport
