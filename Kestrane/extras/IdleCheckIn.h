#pragma once
// "Check in when you come back": when the computer was left unlocked and untouched for the chosen minutes
// while the guard is on, the first input after that records an "idle-return" unlock in the store, which
// then goes the way of a screen unlock.
//
// It polls the desktop's idle time: every 15 s while the owner is taken to be there (watching), every 1 s
// once the computer has been idle long enough (away). A read that gets no answer skips its tick. The chosen
// minutes are kept under "checkIn.minutes"; 0 is off. With no idle-time source on the desktop the feature
// never sees a return.
//
// One shared instance; main actor only. The timer holds the check-in weakly, the check-in the guard.
#include <memory>
#include <optional>
#include <string_view>

#include "Kestrane/extras/GuardLink.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/RepeatingTimer.h"
#include "platform/runtime/Task.h"

namespace vestagon {

namespace IdleCheckInRules {
/// Off, then the minutes the owner can choose.
inline constexpr int choices[] = {0, 5, 10, 15, 30};
enum class State { watching, away };
inline constexpr double watchingPeriod = 15.0;
inline constexpr double awayPeriod = 1.0;
}  // namespace IdleCheckInRules

class IdleCheckIn final : public platform::ObservableObject, public std::enable_shared_from_this<IdleCheckIn> {
public:
    static constexpr std::string_view minutesKey = "checkIn.minutes";

    /// Reads the minutes (a value that is not a choice is 0); starts no timer.
    explicit IdleCheckIn(std::shared_ptr<platform::Defaults> defaults);

    static platform::SharedInstance<IdleCheckIn> instance;
    static IdleCheckIn& shared() { return instance.get(); }

    platform::Published<int> minutes{this, 0};
    /// Publishes, stores and reschedules.
    void setMinutes(int value);

    /// Set once at launch; the link holds the guard weakly.
    void setGuard(GuardLink guard) { guard_ = std::move(guard); }

    /// Starts, restarts or stops the poll for the current minutes and state.
    void reschedule();
    /// One poll: reads the idle time and applies the rules when it answers.
    void idleTick();

    IdleCheckInRules::State state() const { return state_; }
    /// Seconds between polls; none while no poll runs.
    std::optional<double> period() const { return timer_.isValid() ? std::optional(timer_.interval()) : std::nullopt; }

private:
    void apply(double idle);

    std::shared_ptr<platform::Defaults> defaults_;
    IdleCheckInRules::State state_ = IdleCheckInRules::State::watching;
    platform::RepeatingTimer timer_;
    GuardLink guard_;
    platform::Task<void> reading_;
};

}  // namespace vestagon
