#pragma once
// A watch monitor the test drives by hand.
#include "Kestrane/extras/WatchMonitoring.h"

namespace testsupport {

class FakeWatchMonitor final : public vestagon::WatchMonitoring {
public:
    bool running = false;
    int starts = 0;
    int stops = 0;
    void start() override {
        running = true;
        ++starts;
    }
    void stop() override {
        running = false;
        ++stops;
    }
    void hit(const vestagon::WatchHit& hit) {
        if (onTrigger) onTrigger(hit);
    }
};

}  // namespace testsupport
