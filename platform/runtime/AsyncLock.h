#pragma once
// A first-come-first-served asynchronous lock: one holder at a time, waiters served in arrival order.
// Waiting is not cancellable: a waiter whose task was cancelled stays in line, receives the turn and must
// give it back, so a cancelled waiter never swallows the turn of those behind it.
#include <coroutine>
#include <deque>
#include <memory>

#include "platform/runtime/Task.h"

namespace platform {

class AsyncLock {
public:
    struct TakeAwaiter {
        AsyncLock& lock;
        bool await_ready() noexcept {
            if (lock.busy_) return false;
            lock.busy_ = true;
            return true;
        }
        template <class P>
        void await_suspend(std::coroutine_handle<P> caller) {
            lock.waiting_.push_back({caller, caller.promise().context, caller.promise().root});
        }
        void await_resume() const noexcept {}
    };

    /// Returns when the caller holds the lock; at once when it is free.
    TakeAwaiter take() { return TakeAwaiter{*this}; }
    /// Hands the lock straight to the oldest waiter, or frees it.
    void release() {
        if (waiting_.empty()) {
            busy_ = false;
            return;
        }
        auto next = waiting_.front();
        waiting_.pop_front();
        detail::postResume(next.context, next.frame, next.root);
    }

    bool isBusy() const { return busy_; }
    std::size_t waiterCount() const { return waiting_.size(); }

private:
    struct Waiter {
        std::coroutine_handle<> frame;
        std::shared_ptr<TaskContext> context;
        void* root;
    };
    bool busy_ = false;
    std::deque<Waiter> waiting_;
};

}  // namespace platform
