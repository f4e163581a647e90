#pragma once
// A lock and unlock signal source the test drives by hand.
#include "Kestrane/core/UnlockMonitoring.h"

namespace testsupport {

class FakeUnlockMonitor final : public vestagon::UnlockMonitoring {
public:
    bool locked = false;
    bool started = false;
    int starts = 0;
    int stops = 0;

    bool lockState() const override { return locked; }
    bool isStarted() const override { return started; }
    void start() override {
        started = true;
        ++starts;
    }
    void stop() override {
        started = false;
        ++stops;
    }

    void unlock(platform::Date at = platform::Date::now()) {
        if (onUnlock) onUnlock(at);
    }
    void lock(vestagon::LockSignal signal, platform::Date at = platform::Date::now()) {
        if (onLock) onLock(signal, at);
    }
};

}  // namespace testsupport
