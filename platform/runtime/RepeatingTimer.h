#pragma once
// A timer that fires every `interval` seconds on the main run loop until it is invalidated or goes.
//
//   platform::RepeatingTimer poll(1.0, [weak] { if (auto self = weak.lock()) self->refresh(); });
//   poll.invalidate();
//
// The next firing is planned before the tick runs, so a tick may invalidate its own timer. Main actor only.
#include <functional>
#include <memory>
#include <utility>

#include "platform/runtime/Runtime.h"

namespace platform {

class RepeatingTimer {
public:
    RepeatingTimer() = default;
    RepeatingTimer(double interval, std::function<void()> tick, ClockKind clock = ClockKind::uptime)
        : state_(std::make_shared<State>()) {
        state_->interval = interval;
        state_->clock = clock;
        state_->tick = std::move(tick);
        plan(state_);
    }
    RepeatingTimer(RepeatingTimer&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
    RepeatingTimer& operator=(RepeatingTimer&& other) noexcept {
        if (this != &other) {
            invalidate();
            state_ = std::exchange(other.state_, nullptr);
        }
        return *this;
    }
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;
    ~RepeatingTimer() { invalidate(); }

    bool isValid() const { return state_ != nullptr; }
    /// Seconds between firings; 0 when invalid.
    double interval() const { return state_ ? state_->interval : 0; }

    void invalidate() {
        auto state = std::exchange(state_, nullptr);
        if (!state) return;
        state->alive = false;
        if (state->timer && hasRuntime()) runtime().loop().cancel(state->timer);
    }

private:
    struct State {
        double interval = 0;
        ClockKind clock = ClockKind::uptime;
        std::function<void()> tick;
        TimerId timer = 0;
        bool alive = true;
    };

    static void plan(const std::shared_ptr<State>& state) {
        state->timer = runtime().loop().schedule(state->clock, clockSeconds(state->clock) + state->interval,
                                                 [weak = std::weak_ptr<State>(state)] {
                                                     auto s = weak.lock();
                                                     if (!s || !s->alive) return;
                                                     plan(s);
                                                     auto tick = s->tick;
                                                     tick();
                                                 });
    }

    std::shared_ptr<State> state_;
};

}  // namespace platform
