#pragma once
// The slot of an object the program and its windows share for the life of the process: made on first use by
// the class's live maker, or put in its place by main at start-up (or by a test) before anything reads it.
//
//     // Account.h
//     static platform::SharedInstance<Account> instance;
//     static Account& shared() { return instance.get(); }
//     // Account.cpp
//     constinit platform::SharedInstance<Account> Account::instance{[] { return make(liveParts()); }};
//     // main, or a test
//     Account::instance.set(Account::make(parts));
//
// Not Installable<>: that one swaps a platform service for a stand-in for the life of a scope; this one holds
// the program's own shared_ptr, which readers keep and pass on. A slot without a maker stays empty until
// set(). The slot is constant-initialised, so reading it from another static's maker is safe.
//
// Any thread may read or set the slot: a mutex guards it, so concurrent first readers get one instance. The
// maker runs under that mutex on the first reader's thread; it may read other slots but never its own. The
// instance itself keeps the thread rules of its class (most are main-actor objects). Code below the wiring
// takes the objects it uses from whoever builds it rather than reading slots.
#include <cassert>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

template <class T>
class SharedInstance {
public:
    using Maker = std::shared_ptr<T> (*)();

    /// A slot whose first reader makes the instance with `live`; with none it stays empty until set().
    explicit constexpr SharedInstance(Maker live = nullptr) noexcept : live_(live) {}
    SharedInstance(const SharedInstance&) = delete;
    SharedInstance& operator=(const SharedInstance&) = delete;

    /// The instance, made now if the slot is empty and has a maker; null when it has neither.
    [[nodiscard]] std::shared_ptr<T> pointer() {
        std::lock_guard lock(mutex_);
        if (!instance_ && live_) instance_ = live_();
        return instance_;
    }

    /// The instance, which must exist (a slot with a maker always has one).
    [[nodiscard]] T& get() {
        T* instance = pointer().get();
        assert(instance && "read before it was set");
        return *instance;  // the slot keeps it
    }

    /// Puts `instance` in the slot and returns the one it held; nullptr empties it, so that the next reader
    /// makes a live one again. The previous instance goes once the caller drops it, outside the lock.
    std::shared_ptr<T> set(std::shared_ptr<T> instance) {
        std::lock_guard lock(mutex_);
        return std::exchange(instance_, std::move(instance));
    }

private:
    Maker live_;
    std::mutex mutex_;
    std::shared_ptr<T> instance_;
};

}  // namespace platform
