#include "Kestrane/core/UnlockMonitor.h"

#include "platform/runtime/Runtime.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

using platform::ClockKind;

bool isScreenLocked() { return platform::sessionScreenIsLocked(); }

namespace {

// The workspace notice of each lock-type signal; none for the lock, which comes as logind's typed event.
const char* noticeOf(LockSignal signal) {
    switch (signal) {
        case LockSignal::locked: return nullptr;
        case LockSignal::switchedUser: return platform::workspace_notice::sessionDidResignActive;
        case LockSignal::displaySleep: return platform::workspace_notice::screensDidSleep;
        case LockSignal::sleep: return platform::workspace_notice::willSleep;
        case LockSignal::shutDown: return platform::workspace_notice::willPowerOff;
        case LockSignal::wake: return platform::workspace_notice::didWake;
    }
    return nullptr;
}

}  // namespace

UnlockMonitor::UnlockMonitor(SessionEvents session, platform::NoticeCenter& workspace, LockState lockState, Clock now)
    : session_(std::move(session)), workspace_(workspace), lockState_(std::move(lockState)), now_(std::move(now)) {}

std::shared_ptr<UnlockMonitor> UnlockMonitor::make() {
    return make(platform::sessionEvents(), platform::workspaceNoticeCenter(), isScreenLocked, platform::Date::now);
}

std::shared_ptr<UnlockMonitor> UnlockMonitor::make(SessionEvents session, platform::NoticeCenter& workspace,
                                                   LockState lockState, Clock now) {
    return std::make_shared<UnlockMonitor>(std::move(session), workspace, std::move(lockState), std::move(now));
}

void UnlockMonitor::start() {
    if (!tokens_.empty()) return;
    std::weak_ptr<UnlockMonitor> weak = weak_from_this();
    auto observe = [&](platform::NoticeCenter& centre, const char* name, std::function<void(UnlockMonitor&)> work) {
        tokens_.push_back(centre.addObserver(name, [weak, work = std::move(work)](const platform::Notice&) {
            if (auto self = weak.lock()) work(*self);
        }));
    };
    sessionFeed_ = session_.sink([weak](const platform::SessionEvent& event) {
        auto self = weak.lock();
        if (!self) return;
        if (event.kind == platform::SessionEvent::Kind::unlocked)
            self->fire(event.at);
        else if (event.kind == platform::SessionEvent::Kind::locked && self->onLock)
            self->onLock(LockSignal::locked, event.at.value_or(self->now_()));
    });
    observe(workspace_, platform::workspace_notice::sessionDidBecomeActive,
            [](UnlockMonitor& m) { m.scheduleUnlockCheck(); });
    observe(workspace_, platform::workspace_notice::screensDidWake, [](UnlockMonitor& m) { m.scheduleUnlockCheck(); });
    for (LockSignal signal : allLockSignals) {
        const char* notice = noticeOf(signal);
        if (!notice) continue;
        observe(workspace_, notice, [signal](UnlockMonitor& m) {
            if (m.onLock) m.onLock(signal, m.now_());
        });
    }
}

void UnlockMonitor::stop() {
    tokens_.clear();
    sessionFeed_.cancel();
}

void UnlockMonitor::fire(std::optional<platform::Date> at) {
    double uptime = platform::clockSeconds(ClockKind::uptime);
    if (lastFire_ && uptime - *lastFire_ <= debounce) return;
    lastFire_ = uptime;
    if (onUnlock) onUnlock(at.value_or(now_()));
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
