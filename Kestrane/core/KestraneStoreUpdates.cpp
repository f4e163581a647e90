// Lock-type signals end the owner's sitting; an update held while the guard is on installs 5.0 s after a
// lock or a display sleep when nobody came back, and lapses when the program is still running 60.0 s later.
#include <cmath>
#include <cstdio>
#include <string>

#include "Kestrane/core/KestraneStore.h"

namespace vestagon {

using platform::ClockKind;
using platform::Date;

namespace {

const platform::Logger& updateLog() {
    static const platform::Logger logger("update");
    return logger;
}

int flag(bool value) { return value ? 1 : 0; }

}  // namespace

void KestraneStore::handleLockSignal(LockSignal signal, Date date) {
    if (signal == LockSignal::sleep || signal == LockSignal::wake) {
        macAsleep_ = signal == LockSignal::sleep;
        if (updateSettleTask_) {
            updateLog().notice("settle ended by {}: waits for the next lock", platform::Public(text(signal)));
            updateSettleTask_.cancel();
            updateSettleTask_ = platform::Task<void>();
        }
    }
    if (signal == LockSignal::wake) return;
    lastLockSignalAt_ = date;
    watchedThisSitting_.clear();
    ownerProvedAt_.reset();
    armedThisSitting_ = false;
    if (!armed.get() || !updateInstaller_ || updateSettleTask_) return;
    if (signal != LockSignal::locked && signal != LockSignal::displaySleep) return;
    if (macAsleep_) return;
    if (unlockUnderWay()) {
        updateLog().notice("lock ({}) while an unlock is dealt with: waits for the next lock",
                           platform::Public(text(signal)));
        return;
    }
    startSettle(signal);
}

void KestraneStore::startSettle(LockSignal signal) {
    Date start = collaborators_.now();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%f", updateSettle);  // printf's %f: "5.000000"
    updateLog().notice("settle: {} s after {}", platform::Public(std::string(seconds)), platform::Public(text(signal)));
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    updateSettleTask_ = platform::spawn([weak, start, signal, settle = updateSettle]() -> platform::Async<void> {
        co_await platform::sleepFor(settle, ClockKind::uptime);
        auto self = weak.lock();
        if (!self || platform::isCancelled()) co_return;
        self->updateSettleTask_ = platform::Task<void>();
        bool on = self->armed.get();
        bool locked = self->collaborators_.monitor && self->collaborators_.monitor->lockState();
        bool displayAsleep = self->collaborators_.displayAsleep();
        bool unlockedSince = self->lastUnlockSeenAt_ && !(*self->lastUnlockSeenAt_ < start);
        bool asleep = self->macAsleep_;
        bool underWay = self->unlockUnderWay();
        if (on && !unlockedSince && !asleep && !underWay && (locked || displayAsleep)) {
            self->installUpdate(signal);
            co_return;
        }
        updateLog().notice(
            "settle over, not away (on {}, locked {}, display asleep {}, unlocked since {}, Mac asleep {}, unlock "
            "under way {}): waits for the next lock",
            flag(on), flag(locked), flag(displayAsleep), flag(unlockedSince), flag(asleep), flag(underWay));
    });
}

bool KestraneStore::unlockUnderWay() const {
    return currentUnlockID_ || capture_.underWay() || report_.waiting();
}

bool KestraneStore::updateReady(std::function<void()> installer) {
    updateInstaller_ = std::move(installer);
    updateLog().notice("update ready: {}",
                       platform::Public(armed.get() ? "installs at the next lock (on)" : "installs now (off)"));
    if (!armed.get()) {
        installUpdate(std::nullopt);
        return false;
    }
    updateWaitsForLock = true;
    std::optional<LockSignal> signal;
    if (collaborators_.monitor && collaborators_.monitor->lockState())
        signal = LockSignal::locked;
    else if (collaborators_.displayAsleep())
        signal = LockSignal::displaySleep;
    if (!signal) return true;
    if (!updateSettleTask_ && !macAsleep_ && !unlockUnderWay()) startSettle(*signal);
    return true;
}

void KestraneStore::updateWithdrawn() {
    if (updateInstaller_) updateLog().notice("update withdrawn: installs on quit or from Install");
    updateInstaller_ = nullptr;
    updateWaitsForLock = false;
    if (updateSettleTask_) {
        updateSettleTask_.cancel();
        updateSettleTask_ = platform::Task<void>();
    }
}

void KestraneStore::installUpdate(std::optional<LockSignal> after) {
    if (!updateInstaller_) return;
    auto block = std::move(updateInstaller_);
    std::string signalWord = after ? std::string(text(*after)) : std::string("none");
    updateLog().notice("installing: on {}, after {}", flag(armed.get()), platform::Public(signalWord));
    updateInstaller_ = nullptr;
    updateWaitsForLock = false;
    if (updateSettleTask_) {
        updateSettleTask_.cancel();
        updateSettleTask_ = platform::Task<void>();
    }
    if (armed.get()) {
        UpdateInstall record;
        record.at = collaborators_.now();
        record.signal = signalWord;
        record.screenLocked = collaborators_.monitor && collaborators_.monitor->lockState();
        record.boot = collaborators_.clock.bootTime ? collaborators_.clock.bootTime() : std::nullopt;
        updateInstall_ = record;
        save(true);
        if (collaborators_.alertWatch) collaborators_.alertWatch->updating();
        startLapseTimer();
    }
    block();
}

void KestraneStore::startLapseTimer() {
    updateLapseTask_.cancel();
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    updateLapseTask_ = platform::spawn([weak, lapse = updateLapse]() -> platform::Async<void> {
        // Uptime: time asleep does not count toward the lapse.
        co_await platform::sleepFor(lapse, ClockKind::uptime);
        if (platform::isCancelled()) co_return;
        if (auto self = weak.lock()) self->updateNotInstalled();
    });
}

void KestraneStore::updateNotInstalled() {
    if (updateLapseTask_) {
        updateLapseTask_.cancel();
        updateLapseTask_ = platform::Task<void>();
    }
    if (!updateInstall_) return;
    updateLog().notice("install did not go ahead: carrying on as before");
    updateInstall_.reset();
    save(armed.get());
    if (collaborators_.alertWatch) collaborators_.alertWatch->updateOver();
}

void KestraneStore::runRelaunchCheck(const UpdateInstall& record) {
    if (!armed.get()) return;
    // Locked: the monitor reports the next unlock itself.
    if (collaborators_.monitor && collaborators_.monitor->lockState()) return;
    auto boot = collaborators_.clock.bootTime ? collaborators_.clock.bootTime() : std::nullopt;
    if (!record.boot || !boot || !(std::fabs(*boot - *record.boot) <= 1.0)) return;
    if (!record.screenLocked && collaborators_.displayAsleep()) return;
    if (unlockUnderWay()) return;
    handleUnlock();
    relaunchUnlockID_ = currentUnlockID_;
}

}  // namespace vestagon
