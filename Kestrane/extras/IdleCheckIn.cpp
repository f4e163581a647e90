#include "Kestrane/extras/IdleCheckIn.h"

#include <algorithm>
#include <iterator>

#include "platform/foundation/Logger.h"
#include "platform/system/IdleTime.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("watch");
    return logger;
}

using IdleCheckInRules::State;

bool isChoice(std::int64_t value) {
    return std::find(std::begin(IdleCheckInRules::choices), std::end(IdleCheckInRules::choices), value) !=
           std::end(IdleCheckInRules::choices);
}

}  // namespace

IdleCheckIn::IdleCheckIn(std::shared_ptr<platform::Defaults> defaults) : defaults_(std::move(defaults)) {
    std::int64_t stored = defaults_->integerForKey(minutesKey);
    minutes.set(isChoice(stored) ? static_cast<int>(stored) : 0);
}

constinit platform::SharedInstance<IdleCheckIn> IdleCheckIn::instance{
    [] { return std::make_shared<IdleCheckIn>(platform::Defaults::standardShared()); }};

void IdleCheckIn::setMinutes(int value) {
    minutes.set(value);
    if (!defaults_->setInteger(minutesKey, value)) log().error("check-in: the idle time wasn't saved");
    reschedule();
}

void IdleCheckIn::reschedule() {
    timer_.invalidate();
    if (guard_.present() && minutes.get() > 0) {
        double period = state_ == State::watching ? IdleCheckInRules::watchingPeriod : IdleCheckInRules::awayPeriod;
        timer_ = platform::RepeatingTimer(period, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->idleTick();
        });
        return;
    }
    state_ = State::watching;
}

void IdleCheckIn::idleTick() {
    if (!guard_.present()) return;
    if (reading_ && !reading_.isFinished()) return;  // the last read has not answered yet: this tick is skipped
    reading_ = platform::spawn([weak = weak_from_this()]() -> platform::Async<void> {
        auto read = platform::idleTime().secondsSinceInput();
        std::optional<double> idle = co_await read;
        auto self = weak.lock();
        // No answer skips the tick: read as 0 it would count as a return.
        if (!self || !idle) co_return;
        self->apply(*idle);
    });
}

void IdleCheckIn::apply(double idle) {
    if (!guard_.present()) return;
    State current = state_;
    int chosen = minutes.get();
    double threshold = static_cast<double>(chosen) * 60.0;
    State next = State::watching;
    if (chosen >= 1 && guard_.armed() && !guard_.screenLocked()) {
        if (current == State::away) {
            if (idle < threshold) {
                // The owner, or someone, is back.
                state_ = State::watching;
                if (!guard_.unlockUnderWay()) (void)guard_.recordTrigger("idle-return");  // taken or not, watch on
                reschedule();
                return;
            }
            next = State::away;
        } else {
            next = idle >= threshold ? State::away : State::watching;
        }
    }
    if (next != current) {
        state_ = next;
        reschedule();
    }
}

}  // namespace vestagon
