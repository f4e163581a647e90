#pragma once
// Tasks on the main actor, as C++20 coroutines.
//
//   Async<T>   an asynchronous function: starts when awaited and runs inside the awaiting task.
//   Task<T>    a handle of a task started with spawn(): cancel it, ask whether it finished, await its value
//              (any number of awaiters, each gets the value once).
//   Future<T>  a value delivered once from a callback, awaited by any number of coroutines.
//
// Cancellation is cooperative: cancel() sets the task's flag and wakes a sleep in progress; the task looks
// at isCancelled() when it chooses to. Nothing is aborted at an arbitrary suspension point. Every
// resumption happens on the main actor, so code after a `co_await` must look its records up again.
#include <cassert>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/runtime/Runtime.h"

namespace platform {

// ---------------------------------------------------------------------------------------------------
// Cancellation context: one per task.

class TaskContext {
public:
    using WakerId = std::uint64_t;

    bool isCancelled() const { return cancelled_; }
    /// Sets the flag and calls the wakers of suspended sleeps. Idempotent.
    void cancel() {
        if (cancelled_) return;
        cancelled_ = true;
        auto wakers = std::move(wakers_);
        wakers_.clear();
        for (auto& [id, w] : wakers) w();
    }
    /// Registers a waker for cancel(); returns 0 (and registers nothing) when already cancelled.
    WakerId onCancel(std::function<void()> waker) {
        if (cancelled_) return 0;
        auto id = nextId_++;
        wakers_.emplace_back(id, std::move(waker));
        return id;
    }
    void removeWaker(WakerId id) {
        for (auto it = wakers_.begin(); it != wakers_.end(); ++it)
            if (it->first == id) {
                wakers_.erase(it);
                return;
            }
    }

private:
    bool cancelled_ = false;
    std::vector<std::pair<WakerId, std::function<void()>>> wakers_;
    WakerId nextId_ = 1;
};

namespace detail {

inline TaskContext*& currentContextSlot() {
    thread_local TaskContext* current = nullptr;
    return current;
}

/// Resumes `frame` with `context` as the current task; restores the previous one after.
inline void resumeIn(const std::shared_ptr<TaskContext>& context, std::coroutine_handle<> frame) {
    auto& slot = currentContextSlot();
    TaskContext* saved = slot;
    slot = context.get();
    frame.resume();
    slot = saved;
}

/// Resumes `frame` at a later turn of the main run loop.
inline void postResume(std::shared_ptr<TaskContext> context, std::coroutine_handle<> frame, void* root) {
    runtime().loop().post([context = std::move(context), frame, root] {
        // A frame destroyed with its runtime is never resumed.
        if (root && !runtime().holdsFrame(std::coroutine_handle<>::from_address(root))) return;
        resumeIn(context, frame);
    });
}

/// Every promise of this library knows its task's context and root frame.
struct PromiseBase {
    std::shared_ptr<TaskContext> context;
    void* root = nullptr;  // the task's outermost frame, registered with the runtime
};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

/// A value or an exception, set once.
template <class T>
struct Outcome {
    std::optional<Stored<T>> value;
    std::exception_ptr error;
    bool ready() const { return value.has_value() || error != nullptr; }
    T get() {
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>) return *value;
    }
};

/// Shared state of a Future: the outcome and the coroutines waiting for it.
template <class T>
struct FutureState {
    Outcome<T> outcome;
    struct Waiter {
        std::coroutine_handle<> frame;
        std::shared_ptr<TaskContext> context;
        void* root;
    };
    std::vector<Waiter> waiters;
    std::vector<std::function<void()>> callbacks;

    bool settle() {
        auto ws = std::move(waiters);
        waiters.clear();
        for (auto& w : ws) postResume(std::move(w.context), w.frame, w.root);
        auto cbs = std::move(callbacks);
        callbacks.clear();
        for (auto& cb : cbs) cb();
        return true;
    }
};

}  // namespace detail

/// True when the task running now has been cancelled; false outside tasks.
inline bool isCancelled() {
    auto* c = detail::currentContextSlot();
    return c && c->isCancelled();
}

// ---------------------------------------------------------------------------------------------------
// Future<T>

template <class T = void>
class Future {
public:
    Future() : state_(std::make_shared<detail::FutureState<T>>()) {}

    /// Delivers the value; false when a value was delivered before (the new one is dropped).
    template <class U = T>
    bool resolve(U&& v) requires(!std::is_void_v<T>) {
        if (state_->outcome.ready()) return false;
        state_->outcome.value.emplace(std::forward<U>(v));
        return state_->settle();
    }
    bool resolve() requires std::is_void_v<T> {
        if (state_->outcome.ready()) return false;
        state_->outcome.value.emplace();
        return state_->settle();
    }
    bool fail(std::exception_ptr error) {  // NOLINT(performance-unnecessary-value-param): moved below
        if (state_->outcome.ready()) return false;
        state_->outcome.error = std::move(error);
        return state_->settle();
    }
    /// Drops the coroutines and callbacks waiting for a value that will never come (its task's frame went
    /// with the runtime), so that a callback holding a handle of that task does not keep it alive.
    void abandon() {
        if (state_->outcome.ready()) return;
        auto waiters = std::move(state_->waiters);
        auto callbacks = std::move(state_->callbacks);
        state_->waiters.clear();
        state_->callbacks.clear();
    }
    bool isResolved() const { return state_->outcome.ready(); }
    /// The value when it is there (non-void futures).
    std::optional<detail::Stored<T>> peek() const { return state_->outcome.value; }
    /// Calls `callback` on the main actor once the value is there (at once when it is already).
    void whenResolved(std::function<void()> callback) const {
        if (state_->outcome.ready())
            callback();
        else
            state_->callbacks.push_back(std::move(callback));
    }

    struct Awaiter {
        std::shared_ptr<detail::FutureState<T>> state;
        bool await_ready() const noexcept { return state->outcome.ready(); }
        template <class P>
        void await_suspend(std::coroutine_handle<P> caller) {
            state->waiters.push_back({caller, caller.promise().context, caller.promise().root});
        }
        T await_resume() { return state->outcome.get(); }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    std::shared_ptr<detail::FutureState<T>> state_;
};

// ---------------------------------------------------------------------------------------------------
// Async<T>

template <class T = void>
class [[nodiscard]] Async {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct ValueSink {
        detail::Outcome<T> outcome;
    };
    struct ReturnValue : ValueSink {
        template <class U>
        void return_value(U&& v) {
            this->outcome.value.emplace(std::forward<U>(v));
        }
    };
    struct ReturnVoid : ValueSink {
        void return_void() { this->outcome.value.emplace(); }
    };

    struct promise_type : detail::PromiseBase, std::conditional_t<std::is_void_v<T>, ReturnVoid, ReturnValue> {
        std::coroutine_handle<> continuation;
        Async get_return_object() { return Async(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                auto c = h.promise().continuation;
                return c ? c : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void unhandled_exception() { this->outcome.error = std::current_exception(); }
    };

    Async(Async&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Async& operator=(Async&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Async(const Async&) = delete;
    ~Async() {
        if (handle_) handle_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> caller) {
        auto& p = handle_.promise();
        p.context = caller.promise().context;
        p.root = caller.promise().root;
        p.continuation = caller;
        return handle_;
    }
    T await_resume() { return handle_.promise().outcome.get(); }

private:
    explicit Async(Handle h) : handle_(h) {}
    Handle handle_;
};

// ---------------------------------------------------------------------------------------------------
// Task<T> and spawn()

namespace detail {

template <class T>
struct TaskState {
    std::shared_ptr<TaskContext> context = std::make_shared<TaskContext>();
    Future<T> result;
    std::function<Async<T>()> body;
};

/// The outermost frame of a task. Registered with the runtime while it lives.
struct RootFrame {
    struct promise_type : PromiseBase {
        RootFrame get_return_object() { return RootFrame{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        ~promise_type() {
            if (hasRuntime()) runtime().forgetFrame(std::coroutine_handle<promise_type>::from_promise(*this));
        }
    };
    std::coroutine_handle<promise_type> handle;
};

/// Ends a task whose frame is destroyed before its body returned (its runtime ended): its result never
/// comes, so what waits for it is dropped, and so is the body with its captures. Either may hold the task's
/// own handle, which would otherwise keep it alive.
template <class T>
struct AbandonUnfinished {
    TaskState<T>* state;
    ~AbandonUnfinished() {
        if (state->result.isResolved()) return;
        state->result.abandon();
        auto body = std::move(state->body);
        state->body = nullptr;
    }
};

template <class T>
RootFrame runTask(std::shared_ptr<TaskState<T>> state) {
    // Declared first: it goes after the suspended body's own frame.
    AbandonUnfinished<T> abandon{state.get()};
    try {
        if constexpr (std::is_void_v<T>) {
            co_await state->body();
            state->result.resolve();
        } else {
            state->result.resolve(co_await state->body());
        }
    } catch (...) {
        state->result.fail(std::current_exception());
    }
}

}  // namespace detail

template <class T = void>
class Task {
public:
    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

    /// Sets the task's cancellation flag and wakes its sleep, if it is in one.
    void cancel() const {
        if (state_) state_->context->cancel();
    }
    bool isCancelled() const { return state_ && state_->context->isCancelled(); }
    /// The body has returned.
    bool isFinished() const { return state_ && state_->result.isResolved(); }
    /// Awaits the body's result. Waiting is not cancelled with the awaiting task.
    auto value() const { return co_awaitable(); }
    /// Calls `callback` on the main actor when the body has returned.
    void whenFinished(std::function<void()> callback) const { state_->result.whenResolved(std::move(callback)); }
    /// The result once finished (non-void tasks).
    auto peek() const { return state_->result.peek(); }

    explicit operator bool() const { return state_ != nullptr; }
    bool operator==(const Task& other) const { return state_ == other.state_; }

private:
    typename Future<T>::Awaiter co_awaitable() const { return state_->result.operator co_await(); }
    std::shared_ptr<detail::TaskState<T>> state_;
};

template <class F>
using SpawnResult = typename std::invoke_result_t<F>;

template <class>
struct AsyncValue;
template <class T>
struct AsyncValue<Async<T>> {
    using type = T;
};

/// Starts a task on the main actor. Its body runs from the next turn of the run loop; the callable is kept
/// alive (with its captures) until the body returns.
template <class F>
auto spawn(F&& body) -> Task<typename AsyncValue<std::invoke_result_t<F&>>::type> {
    using T = typename AsyncValue<std::invoke_result_t<F&>>::type;
    auto state = std::make_shared<detail::TaskState<T>>();
    state->body = std::forward<F>(body);
    auto frame = detail::runTask<T>(state).handle;
    frame.promise().context = state->context;
    frame.promise().root = frame.address();
    runtime().adoptFrame(frame);
    detail::postResume(state->context, frame, frame.address());
    return Task<T>(std::move(state));
}

// ---------------------------------------------------------------------------------------------------
// Sleeping

enum class SleepResult { completed, cancelled };

class SleepAwaiter {
public:
    SleepAwaiter(ClockKind clock, double deadline) : clock_(clock), deadline_(deadline) {}

    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> caller) {
        auto& promise = caller.promise();
        if (promise.context && promise.context->isCancelled()) {
            cancelledEarly_ = true;
            return false;
        }
        auto s = std::make_shared<State>();
        s->frame = caller;
        s->context = promise.context;
        s->root = promise.root;
        state_ = s;
        s->timer = runtime().loop().schedule(clock_, deadline_, [s] {
            if (s->done) return;
            s->done = true;
            if (s->context) s->context->removeWaker(s->waker);
            detail::resumeIn(s->context, s->frame);
        });
        if (s->context)
            // Weak: the context must not keep the sleep (which holds the context) alive.
            s->waker = s->context->onCancel([weak = std::weak_ptr<State>(s)] {
                auto st = weak.lock();
                if (!st || st->done) return;
                st->done = true;
                st->cancelled = true;
                runtime().loop().cancel(st->timer);
                detail::postResume(st->context, st->frame, st->root);
            });
        return true;
    }
    SleepResult await_resume() const noexcept {
        return (cancelledEarly_ || (state_ && state_->cancelled)) ? SleepResult::cancelled : SleepResult::completed;
    }

private:
    struct State {
        std::coroutine_handle<> frame;
        std::shared_ptr<TaskContext> context;
        void* root = nullptr;
        TimerId timer = 0;
        TaskContext::WakerId waker = 0;
        bool done = false;
        bool cancelled = false;
    };
    ClockKind clock_;
    double deadline_;
    bool cancelledEarly_ = false;
    std::shared_ptr<State> state_;
};

/// Sleeps `seconds` on `clock` (uptime: time asleep does not count). A cancelled task returns at once,
/// and a cancel during the sleep wakes it; the result says which.
inline SleepAwaiter sleepFor(double seconds, ClockKind clock = ClockKind::uptime) {
    return SleepAwaiter(clock, clockSeconds(clock) + seconds);
}
/// Sleeps until `clock` reads `deadline` seconds.
inline SleepAwaiter sleepUntil(double deadline, ClockKind clock) { return SleepAwaiter(clock, deadline); }

/// Gives other main-actor work one turn of the loop.
struct YieldAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> caller) {
        detail::postResume(caller.promise().context, caller, caller.promise().root);
    }
    void await_resume() const noexcept {}
};
inline YieldAwaiter yieldTurn() { return {}; }

// ---------------------------------------------------------------------------------------------------
// Work off the main actor, and time limits

/// Runs `work` on the worker pool and resumes on the main actor with its result. `work` must not touch
/// main-actor state. It runs to its end even when the awaiting task is cancelled.
template <class F>
auto onWorker(F work) -> Async<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    Future<R> done;
    auto& rt = runtime();
    rt.loop().beginExternal();
    rt.workers().submit([work = std::move(work), done, &rt]() mutable {
        std::function<void()> finish;
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                finish = [done]() mutable { done.resolve(); };
            } else {
                finish = [done, v = work()]() mutable { done.resolve(std::move(v)); };
            }
        } catch (...) {
            finish = [done, e = std::current_exception()]() mutable { done.fail(e); };
        }
        rt.loop().finishExternal(std::move(finish));
    });
    co_return co_await done;
}

/// Waits for `task` at most `seconds` on `clock`. On time-out the task is cancelled (it goes on to its
/// own end) and the result is empty.
template <class T>
Async<std::optional<detail::Stored<T>>> withTimeLimit(double seconds, Task<T> task,
                                                      ClockKind clock = ClockKind::uptime) {
    using R = std::optional<detail::Stored<T>>;
    Future<R> first;
    TimerId timer = runtime().loop().schedule(clock, clockSeconds(clock) + seconds, [first, task]() mutable {
        if (first.resolve(R{})) task.cancel();
    });
    // A body that ended in an exception counts as no answer.
    task.whenFinished([first, task]() mutable { first.resolve(task.peek()); });
    R result = co_await first;
    runtime().loop().cancel(timer);
    co_return result;
}

}  // namespace platform
