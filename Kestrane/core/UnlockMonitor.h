#pragma once
// Turns the session's lock and unlock notices into the store's two callbacks: one call per unlock, at most
// one per 1.5 s, and one call per lock-type signal. Three roads lead to an unlock: the login screen's
// unlocked notice; the session made active again (user switching back), checked 1.0 s later; the screens
// coming back while the screen is not locked, checked 1.0 s later.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Kestrane/core/UnlockMonitoring.h"
#include "platform/runtime/NoticeCenter.h"

namespace vestagon {

/// The live screen-lock probe: logind's LockedHint, or the session is not the active one.
bool isScreenLocked();

class UnlockMonitor final : public UnlockMonitoring, public std::enable_shared_from_this<UnlockMonitor> {
public:
    using LockState = std::function<bool()>;
    using Clock = std::function<platform::Date()>;

    /// The session's own centres, the live probe and the wall clock.
    static std::shared_ptr<UnlockMonitor> make();
    static std::shared_ptr<UnlockMonitor> make(platform::NoticeCenter& distributed, platform::NoticeCenter& workspace,
                                               LockState lockState, Clock now);

    bool lockState() const override { return lockState_(); }
    /// Observes the notices; does nothing when already started.
    void start() override;
    /// Stops observing. The 1.5 s limit carries over to the next start.
    void stop() override;
    bool isStarted() const override { return !tokens_.empty(); }

    /// Reports one unlock unless one was reported within `debounce` seconds of uptime.
    void fire();
    /// Runs unlockCheck() `unlockCheckDelay` seconds from now.
    void scheduleUnlockCheck();
    /// Reports an unlock when the screen is not locked.
    void unlockCheck();

    const double debounce = 1.5;
    const double unlockCheckDelay = 1.0;

    UnlockMonitor(platform::NoticeCenter& distributed, platform::NoticeCenter& workspace, LockState lockState,
                  Clock now);

private:
    platform::NoticeCenter& distributed_;
    platform::NoticeCenter& workspace_;
    LockState lockState_;
    Clock now_;
    std::vector<platform::ObserverToken> tokens_;
    // Uptime of the last reported unlock: setting the wall clock back cannot blind the limit.
    std::optional<double> lastFire_;
};

}  // namespace vestagon
