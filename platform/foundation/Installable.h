#pragma once
// The one way a platform service is swapped for a test's stand-in: the live instance, unless a test has
// installed its own for the life of a scope object.
//
//     // AudioSystem.h
//     template <> AudioSystem& Installable<AudioSystem>::live();        // defined beside the live backend
//     using ScopedAudioSystem = Installable<AudioSystem>::Scoped;
//     // a test
//     FakeAudioSystem fake;
//     ScopedAudioSystem installed(fake);                                // current() is `fake` until it goes
//
// `Interface` is either a service (installed by reference; the test keeps it alive) or a value such as a
// maker function (installed by value; the scope object keeps it). Overrides nest: each restores the one
// before it. The slot is atomic, so a worker may read it while the main actor installs; installing is for
// tests, before the code under test runs. A service whose live instance needs arguments has no live():
// its maker reads installed() and builds the live one itself. `Key` tells apart two values of one type.
#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

template <class Interface, class Key = Interface>
class Installable {
public:
    /// The program's own instance. Declared per interface in its header, defined beside its live backend.
    static Interface& live();

    /// The installed instance, else live().
    static Interface& current() {
        if (Interface* mine = installed()) return *mine;
        return live();
    }

    /// The installed instance; null when none is.
    static Interface* installed() { return slot_.load(); }

    /// Installs an instance for its own life (tests).
    class Scoped {
    public:
        /// Installs `instance`, which must outlive this object.
        explicit Scoped(Interface& instance) requires std::is_abstract_v<Interface>
            : previous_(slot_.exchange(&instance)) {}
        /// Installs a copy of `value`, kept here.
        explicit Scoped(Interface value) requires(!std::is_abstract_v<Interface>)
            : owned_(std::make_unique<Interface>(std::move(value))), previous_(slot_.exchange(owned_.get())) {}
        ~Scoped() { slot_.store(previous_); }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        std::unique_ptr<Interface> owned_;
        Interface* previous_;
    };

private:
    static inline std::atomic<Interface*> slot_{nullptr};
};

}  // namespace platform
