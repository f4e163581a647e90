// The update held for a lock: the settle after a lock or a display sleep, the install with its record and
// lapse, and the relaunch check that the record brings about in the program the install starts.
#include "Kestrane/core/UpdateAtLock.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/foundation/Logger.h"
#include "platform/runtime/After.h"

namespace vestagon {

using platform::ClockKind;
using platform::Date;

namespace {

const platform::Logger& updateLog() {
    static const platform::Logger logger("update");
    return logger;
}

int flag(bool value) { return value ? 1 : 0; }

constexpr double updateLapse = 60.0;
constexpr double updateSettle = 5.0;
constexpr double relaunchCheckDelay = 1.0;

}  // namespace

UpdateAtLock::UpdateAtLock(const platform::Published<bool>& armed, platform::Published<bool>& waitsForLock, Parts parts,
                           Hooks hooks)
    : armed_(armed), waitsForLock_(waitsForLock), parts_(std::move(parts)), hooks_(std::move(hooks)) {}

UpdateAtLock::~UpdateAtLock() {
    settleTask_.cancel();
    lapseTask_.cancel();
    offInstall_.cancel();
    relaunchCheck_.cancel();
}

bool UpdateAtLock::screenLocked() const { return parts_.monitor && parts_.monitor->lockState(); }

std::optional<double> UpdateAtLock::bootTime() const { return parts_.bootTime ? parts_.bootTime() : std::nullopt; }

void UpdateAtLock::lockSignal(LockSignal signal) {
    if (signal == LockSignal::sleep || signal == LockSignal::wake) {
        asleep_ = signal == LockSignal::sleep;
        if (settleTask_) {
            updateLog().notice("settle ended by {}: waits for the next lock", platform::Public(text(signal)));
            endSettle();
        }
    }
    if (!armed_.get() || !installer_ || settleTask_) return;
    if (signal != LockSignal::locked && signal != LockSignal::displaySleep) return;
    if (asleep_) return;
    if (hooks_.unlockUnderWay()) {
        updateLog().notice("lock ({}) while an unlock is dealt with: waits for the next lock",
                           platform::Public(text(signal)));
        return;
    }
    startSettle(signal);
}

void UpdateAtLock::startSettle(LockSignal signal) {
    Date start = parts_.now();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%f", updateSettle);  // printf's %f: "5.000000"
    updateLog().notice("settle: {} s after {}", platform::Public(std::string(seconds)), platform::Public(text(signal)));
    settleTask_ = platform::spawn([this, start, signal]() -> platform::Async<void> {
        co_await platform::sleepFor(updateSettle, ClockKind::uptime);
        if (platform::isCancelled()) co_return;
        settleTask_ = platform::Task<void>();
        bool on = armed_.get();
        bool locked = screenLocked();
        bool displayAsleep = parts_.displayAsleep();
        auto seen = hooks_.lastUnlockSeen();
        bool unlockedSince = seen && !(*seen < start);
        bool underWay = hooks_.unlockUnderWay();
        if (on && !unlockedSince && !asleep_ && !underWay && (locked || displayAsleep)) {
            install(signal);
            co_return;
        }
        updateLog().notice(
            "settle over, not away (on {}, locked {}, display asleep {}, unlocked since {}, computer asleep {}, unlock "
            "under way {}): waits for the next lock",
            flag(on), flag(locked), flag(displayAsleep), flag(unlockedSince), flag(asleep_), flag(underWay));
    });
}

void UpdateAtLock::endSettle() {
    settleTask_.cancel();
    settleTask_ = platform::Task<void>();
}

bool UpdateAtLock::ready(std::function<void()> installer) {
    installer_ = std::move(installer);
    updateLog().notice("update ready: {}",
                       platform::Public(armed_.get() ? "installs at the next lock (on)" : "installs now (off)"));
    if (!armed_.get()) {
        install(std::nullopt);
        return false;
    }
    waitsForLock_ = true;
    std::optional<LockSignal> signal;
    if (screenLocked())
        signal = LockSignal::locked;
    else if (parts_.displayAsleep())
        signal = LockSignal::displaySleep;
    if (!signal) return true;
    if (!settleTask_ && !asleep_ && !hooks_.unlockUnderWay()) startSettle(*signal);
    return true;
}

void UpdateAtLock::withdrawn() {
    if (installer_) updateLog().notice("update withdrawn: installs on quit or from Install");
    installer_ = nullptr;
    waitsForLock_ = false;
    if (settleTask_) endSettle();
}

void UpdateAtLock::turnedOn() {
    asleep_ = false;
    if (installer_) waitsForLock_ = true;
}

void UpdateAtLock::turnedOff(platform::Task<void> noticeLeaving) {
    if (!installer_) return;
    waitsForLock_ = false;
    // One wait at a time: the destructor can end only the task it holds.
    offInstall_.cancel();
    offInstall_ = platform::spawn([this, noticeLeaving = std::move(noticeLeaving)]() -> platform::Async<void> {
        // The "turned-off" notice leaves before the program quits for the update.
        if (noticeLeaving) co_await noticeLeaving.value();
        if (platform::isCancelled()) co_return;
        if (!armed_.get()) install(std::nullopt);
    });
}

void UpdateAtLock::install(std::optional<LockSignal> after) {
    if (!installer_) return;
    auto block = std::move(installer_);
    std::string signalWord = after ? std::string(text(*after)) : std::string("none");
    updateLog().notice("installing: on {}, after {}", flag(armed_.get()), platform::Public(signalWord));
    installer_ = nullptr;
    waitsForLock_ = false;
    if (settleTask_) endSettle();
    if (armed_.get()) {
        UpdateInstall record;
        record.at = parts_.now();
        record.signal = signalWord;
        record.screenLocked = screenLocked();
        record.boot = bootTime();
        install_ = record;
        hooks_.save();
        if (parts_.alertWatch) parts_.alertWatch->updating();
        startLapseTimer();
    }
    block();
}

void UpdateAtLock::startLapseTimer() {
    lapseTask_.cancel();
    // Uptime: time asleep does not count toward the lapse. The task is ours: the destructor cancels it.
    auto lapsed = [this] { notInstalled(); };
    lapseTask_ = platform::after(updateLapse, lapsed, ClockKind::uptime);
}

void UpdateAtLock::notInstalled() {
    if (lapseTask_) {
        lapseTask_.cancel();
        lapseTask_ = platform::Task<void>();
    }
    if (!install_) return;
    updateLog().notice("install did not go ahead: carrying on as before");
    install_.reset();
    hooks_.save();
    if (parts_.alertWatch) parts_.alertWatch->updateOver();
}

void UpdateAtLock::resume(const UpdateInstall& record) {
    // The record is not taken back: this save drops it from state.json.
    hooks_.save();
    relaunchCheck_ = platform::after(relaunchCheckDelay, [this, record] { runRelaunchCheck(record); });
}

void UpdateAtLock::runRelaunchCheck(const UpdateInstall& record) {
    if (!armed_.get()) return;
    // Locked: the monitor reports the next unlock itself.
    if (screenLocked()) return;
    auto boot = bootTime();
    if (!record.boot || !boot || !(std::fabs(*boot - *record.boot) <= 1.0)) return;
    if (!record.screenLocked && parts_.displayAsleep()) return;
    if (hooks_.unlockUnderWay()) return;
    relaunchUnlockID_ = hooks_.takeUnlock();
}

}  // namespace vestagon
