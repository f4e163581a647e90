#include "Kestrane/core/UnlockMonitor.h"

#include "platform/runtime/Runtime.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

using platform::ClockKind;

bool isScreenLocked() { return platform::sessionScreenIsLocked(); }

namespace {

// The centre and notice of each lock-type signal.
struct SignalNotice {
    bool distributed;
    const char* name;
};

SignalNotice noticeOf(LockSignal signal) {
    switch (signal) {
        case LockSignal::locked: return {true, platform::login_notice::screenIsLocked};
        case LockSignal::switchedUser: return {false, platform::workspace_notice::sessionDidResignActive};
        case LockSignal::displaySleep: return {false, platform::workspace_notice::screensDidSleep};
        case LockSignal::sleep: return {false, platform::workspace_notice::willSleep};
        case LockSignal::shutDown: return {false, platform::workspace_notice::willPowerOff};
        case LockSignal::wake: return {false, platform::workspace_notice::didWake};
    }
    return {false, ""};
}

}  // namespace

UnlockMonitor::UnlockMonitor(platform::NoticeCenter& distributed, platform::NoticeCenter& workspace,
                             LockState lockState, Clock now)
    : distributed_(distributed), workspace_(workspace), lockState_(std::move(lockState)), now_(std::move(now)) {}

std::shared_ptr<UnlockMonitor> UnlockMonitor::make() {
    return make(platform::distributedNoticeCenter(), platform::workspaceNoticeCenter(), isScreenLocked,
                platform::Date::now);
}

std::shared_ptr<UnlockMonitor> UnlockMonitor::make(platform::NoticeCenter& distributed,
                                                   platform::NoticeCenter& workspace, LockState lockState,
                                                   Clock now) {
    return std::make_shared<UnlockMonitor>(distributed, workspace, std::move(lockState), std::move(now));
}

void UnlockMonitor::start() {
    if (!tokens_.empty()) return;
    std::weak_ptr<UnlockMonitor> weak = weak_from_this();
    auto observe = [&](platform::NoticeCenter& centre, const char* name, std::function<void(UnlockMonitor&)> work) {
        tokens_.push_back(centre.addObserver(name, [weak, work](const platform::Notice&) {
            if (auto self = weak.lock()) work(*self);
        }));
    };
    observe(distributed_, platform::login_notice::screenIsUnlocked, [](UnlockMonitor& m) { m.fire(); });
    observe(workspace_, platform::workspace_notice::sessionDidBecomeActive,
            [](UnlockMonitor& m) { m.scheduleUnlockCheck(); });
    observe(workspace_, platform::workspace_notice::screensDidWake, [](UnlockMonitor& m) { m.scheduleUnlockCheck(); });
    for (LockSignal signal : allLockSignals) {
        SignalNotice notice = noticeOf(signal);
        observe(notice.distributed ? distributed_ : workspace_, notice.name, [signal](UnlockMonitor& m) {
            if (m.onLock) m.onLock(signal, m.now_());
        });
    }
}

void UnlockMonitor::stop() { tokens_.clear(); }

void UnlockMonitor::fire() {
    double uptime = platform::clockSeconds(ClockKind::uptime);
    if (lastFire_ && uptime - *lastFire_ <= debounce) return;
    lastFire_ = uptime;
    if (onUnlock) onUnlock();
}

void UnlockMonitor::scheduleUnlockCheck() {
    std::weak_ptr<UnlockMonitor> weak = weak_from_this();
    auto& loop = platform::runtime().loop();
    loop.schedule(ClockKind::uptime, platform::clockSeconds(ClockKind::uptime) + unlockCheckDelay, [weak] {
        if (auto self = weak.lock()) self->unlockCheck();
    });
}

void UnlockMonitor::unlockCheck() {
    if (!lockState_()) fire();
}

}  // namespace vestagon
