#pragma once
// Watches the power adapter and the lid, and reports every change of the pair to one handler.
//
// The alarm engine owns the only running watcher and switches its lid poll; the alarm settings screen asks
// the static readings without an instance. Changes are learnt from the power source's notices, from the
// computer going to sleep and waking (the workspace centre), and from the one-second lid poll while it
// runs. Each of these reads again and reports only a reading that differs from the last one reported, so
// several notices of one state give one change, and a change made while asleep is reported once at wake.
//
// Main actor only. The watcher has no stop: its sources stay registered while it lives.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Kestrane/extras/PowerReading.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/RepeatingTimer.h"

namespace vestagon {

class PowerWatcher : public std::enable_shared_from_this<PowerWatcher> {
public:
    using Changed = std::function<void(const PowerReading& old, const PowerReading& now)>;

    /// Sleep and wake come from `workspace` (none: the session's workspace centre).
    explicit PowerWatcher(platform::NoticeCenter* workspace = nullptr);

    // Static readings: each asks the power source afresh.
    static bool hasBattery();
    static bool isOnAdapter();
    static std::optional<bool> lidClosedState();
    /// onAdapter only with a battery; lidClosed as reported.
    static PowerReading currentReading();

    /// Called once per change; set before start().
    Changed changed;

    /// Takes the first reading (not reported) and registers every source of change. Called once.
    void start();
    /// Reads again and reports the reading when it differs from the last one.
    void refresh();

    bool pollsLid() const { return poll_.isValid(); }
    /// Starts (true) or stops (false) the one-second lid poll; starting a running poll changes nothing.
    void setPollsLid(bool on);

    const PowerReading& last() const { return last_; }

    static constexpr double pollInterval = 1.0;

private:
    platform::NoticeCenter* workspace_;
    PowerReading last_;
    bool baselineSettled_ = false;
    platform::RepeatingTimer poll_;
    platform::CancellableSet subscriptions_;
    std::vector<platform::ObserverToken> observers_;
};

}  // namespace vestagon
