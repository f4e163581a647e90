#pragma once
// Notices to the other devices, recorded; each send's task takes a set time on the virtual clock.
#include <vector>

#include "Kestrane/account/CrossDeviceNotifying.h"

namespace testsupport {

class FakePushSync final : public vestagon::CrossDeviceNotifying {
public:
    std::vector<vestagon::CrossDeviceNotice> notices;
    double seconds = 0;

    platform::Task<void> send(const vestagon::CrossDeviceNotice& notice) override {
        notices.push_back(notice);
        return platform::spawn([s = seconds]() -> platform::Async<void> {
            if (s > 0) co_await platform::sleepFor(s);
        });
    }
};

}  // namespace testsupport
