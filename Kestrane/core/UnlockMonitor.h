#pragma once
// Turns the session's lock and unlock signals into the store's two callbacks: one call per unlock, at most
// one per 1.5 s, and one call per lock-type signal. Three roads lead to an unlock: logind's typed unlock
// event; the session made active again (user switching back), checked 1.0 s later; the screens coming back
// while the screen is not locked, checked 1.0 s later. logind's lock and unlock come typed from the session's
// publisher; the other signals are notices on the workspace centre.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Kestrane/core/UnlockMonitoring.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/system/SessionEvent.h"

namespace vestagon {

/// The live screen-lock probe: logind's LockedHint, or the session is not the active one.
bool isScreenLocked();

class UnlockMonitor final : public UnlockMonitoring, public std::enable_shared_from_this<UnlockMonitor> {
public:
    using LockState = std::function<bool()>;
    using Clock = std::function<platform::Date()>;

    using SessionEvents = platform::Publisher<platform::SessionEvent>;

    /// logind's events, the session's workspace centre, the live probe and the wall clock.
    static std::shared_ptr<UnlockMonitor> make();
    static std::shared_ptr<UnlockMonitor> make(SessionEvents session, platform::NoticeCenter& workspace,
                                               LockState lockState, Clock now);

    bool lockState() const override { return lockState_(); }
    /// Observes the notices; does nothing when already started.
    void start() override;
    /// Stops observing. The 1.5 s limit carries over to the next start.
    void stop() override;
    bool isStarted() const override { return !tokens_.empty(); }

    /// Reports one unlock unless one was reported within `debounce` seconds of uptime; its time is `at`, the
    /// time its signal came, or now.
    void fire(std::optional<platform::Date> at = std::nullopt);
    /// Runs unlockCheck() `unlockCheckDelay` seconds from now.
    void scheduleUnlockCheck();
    /// Reports an unlock when the screen is not locked.
    void unlockCheck();

    const double debounce = 1.5;
    const double unlockCheckDelay = 1.0;

    UnlockMonitor(SessionEvents session, platform::NoticeCenter& workspace, LockState lockState, Clock now);

private:
    SessionEvents session_;
    platform::NoticeCenter& workspace_;
    LockState lockState_;
    Clock now_;
    std::vector<platform::ObserverToken> tokens_;
    platform::AnyCancellable sessionFeed_;
    // Uptime of the last reported unlock: setting the wall clock back cannot blind the limit.
    std::optional<double> lastFire_;
};

}  // namespace vestagon
