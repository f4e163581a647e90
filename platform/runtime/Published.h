#pragma once
// Published values and the pipeline operators the system uses to let objects react to each other.
//
//   Published<T>  a current value; its publisher() sends the current value first, then every new one.
//   ReadOnlyPublished<T, Owner>  the same, changed only by its owner and what the owner hands it to.
//   Subject<T>    sends values to its subscribers as they come (nothing on subscription).
//   Publisher<T>  what can be subscribed to; each subscription has its own operator state.
//   AnyCancellable / CancellableSet  end a subscription when they go.
//
// Everything here runs on the main actor.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/Runtime.h"

namespace platform {

/// The value of a publisher that carries no value.
struct Unit {
    bool operator==(const Unit&) const = default;
};

class CancellableSet;

/// Ends its subscription when cancelled or destroyed. Move-only.
class [[nodiscard]] AnyCancellable {
public:
    AnyCancellable() = default;
    explicit AnyCancellable(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    AnyCancellable(AnyCancellable&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    AnyCancellable& operator=(AnyCancellable&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    AnyCancellable(const AnyCancellable&) = delete;
    AnyCancellable& operator=(const AnyCancellable&) = delete;
    ~AnyCancellable() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    inline void store(CancellableSet& set) &&;

private:
    std::function<void()> cancel_;
};

/// Keeps subscriptions alive for as long as their owner wants them.
class CancellableSet {
public:
    void insert(AnyCancellable c) { items_.push_back(std::move(c)); }
    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

private:
    std::vector<AnyCancellable> items_;
};

inline void AnyCancellable::store(CancellableSet& set) && { set.insert(std::move(*this)); }

template <class T>
class Publisher;

namespace detail {

template <class T>
struct SubjectCore {
    struct Subscriber {
        std::uint64_t id;
        std::function<void(const T&)> sink;
    };
    std::vector<Subscriber> subscribers;
    std::uint64_t nextId = 1;

    void send(const T& value) {
        sendEach([&value] { return &value; });
    }

    /// Sends each subscriber what `current()` points to at its turn (the pointer keeps it alive for the call).
    template <class Current>
    void sendEach(Current current) {
        std::vector<std::uint64_t> ids;
        ids.reserve(subscribers.size());
        for (const auto& s : subscribers) ids.push_back(s.id);
        for (auto id : ids) {
            // A subscriber cancelled by an earlier one during this send is skipped.
            auto it = std::find_if(subscribers.begin(), subscribers.end(), [id](const auto& s) { return s.id == id; });
            if (it == subscribers.end()) continue;
            auto sink = it->sink;
            auto value = current();
            sink(*value);
        }
    }

    static AnyCancellable add(const std::shared_ptr<SubjectCore>& core, std::function<void(const T&)> sink) {
        auto id = core->nextId++;
        core->subscribers.push_back({id, std::move(sink)});
        return AnyCancellable([weak = std::weak_ptr<SubjectCore>(core), id] {
            if (auto c = weak.lock()) {
                auto& subs = c->subscribers;
                subs.erase(std::remove_if(subs.begin(), subs.end(), [id](const auto& s) { return s.id == id; }),
                           subs.end());
            }
        });
    }
};

}  // namespace detail

template <class T>
class Publisher {
public:
    using Value = T;
    using Sink = std::function<void(const T&)>;
    using SubscribeFn = std::function<AnyCancellable(Sink)>;

    explicit Publisher(SubscribeFn subscribe) : subscribe_(std::move(subscribe)) {}

    /// Subscribes; the subscription lasts as long as the returned cancellable.
    [[nodiscard]] AnyCancellable sink(Sink sink) const { return subscribe_(std::move(sink)); }

    template <class F>
    auto map(F f) const -> Publisher<std::decay_t<std::invoke_result_t<F&, const T&>>> {
        using R = std::decay_t<std::invoke_result_t<F&, const T&>>;
        auto up = subscribe_;
        return Publisher<R>([up, f](typename Publisher<R>::Sink down) mutable {
            return up([f, down](const T& v) mutable { down(f(v)); });
        });
    }

    template <class P>
    Publisher<T> filter(P pred) const {
        auto up = subscribe_;
        return Publisher<T>([up, pred](Sink down) {
            return up([pred, down](const T& v) {
                if (pred(v)) down(v);
            });
        });
    }

    /// Passes a value only when it differs from the one passed before it.
    Publisher<T> removeDuplicates() const {
        auto up = subscribe_;
        return Publisher<T>([up](Sink down) {
            auto last = std::make_shared<std::optional<T>>();
            return up([last, down](const T& v) {
                if (*last && **last == v) return;
                *last = v;
                down(v);
            });
        });
    }

    /// Drops the first `count` values.
    Publisher<T> dropFirst(int count = 1) const {
        auto up = subscribe_;
        return Publisher<T>([up, count](Sink down) {
            auto seen = std::make_shared<int>(0);
            return up([seen, count, down](const T& v) {
                if ((*seen)++ < count) return;
                down(v);
            });
        });
    }

    /// Passes the last value of a burst once no new value came for `seconds` on `clock`.
    Publisher<T> debounce(double seconds, ClockKind clock = ClockKind::uptime) const {
        auto up = subscribe_;
        return Publisher<T>([up, seconds, clock](Sink down) {
            struct State {
                TimerId timer = 0;
                bool alive = true;
            };
            auto state = std::make_shared<State>();
            auto upstream = std::make_shared<AnyCancellable>(up([state, seconds, clock, down](const T& v) {
                auto& loop = runtime().loop();
                if (state->timer) loop.cancel(state->timer);
                state->timer = loop.schedule(clock, clockSeconds(clock) + seconds, [state, down, v] {
                    state->timer = 0;
                    if (state->alive) down(v);
                });
            }));
            return AnyCancellable([state, upstream] {
                state->alive = false;
                if (state->timer && hasRuntime()) runtime().loop().cancel(state->timer);
                upstream->cancel();
            });
        });
    }

    /// Delivers each value one turn of the main run loop later.
    Publisher<T> receiveOnMain() const {
        auto up = subscribe_;
        return Publisher<T>([up](Sink down) {
            auto alive = std::make_shared<bool>(true);
            auto upstream = std::make_shared<AnyCancellable>(up([alive, down](const T& v) {
                runtime().loop().post([alive, down, v] {
                    if (*alive) down(v);
                });
            }));
            return AnyCancellable([alive, upstream] {
                *alive = false;
                upstream->cancel();
            });
        });
    }

    /// Forgets the value: a plain signal.
    Publisher<Unit> signal() const {
        return map([](const T&) { return Unit{}; });
    }

private:
    SubscribeFn subscribe_;
};

/// Sends values to its subscribers as they come.
template <class T>
class Subject {
public:
    Subject() : core_(std::make_shared<detail::SubjectCore<T>>()) {}
    void send(const T& value) const { core_->send(value); }
    Publisher<T> publisher() const {
        return Publisher<T>([weak = std::weak_ptr<detail::SubjectCore<T>>(core_)](typename Publisher<T>::Sink s) {
            if (auto core = weak.lock()) return detail::SubjectCore<T>::add(core, std::move(s));
            return AnyCancellable();
        });
    }
    std::size_t subscriberCount() const { return core_->subscribers.size(); }

private:
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

/// An object whose published properties announce every change through objectWillChange.
class ObservableObject {
public:
    virtual ~ObservableObject() = default;
    Subject<Unit> objectWillChange;
};

/// A published property: a current value and a publisher that sends it first, then each new value.
/// objectWillChange of its owner (when given) fires before each change.
///
/// share() lends the current value out as it is, for another thread to read: a change while it is lent goes to a
/// copy, so what is lent never changes; any other change is made in place.
template <class T>
class Published {
public:
    Published() : Published(nullptr, T{}) {}
    explicit Published(T initial) : Published(nullptr, std::move(initial)) {}
    Published(ObservableObject* owner, T initial) : owner_(owner), core_(std::make_shared<Core>()) {
        core_->held = std::make_shared<Held>(std::move(initial));
    }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return core_->held->value; }
    operator const T&() const { return get(); }
    const T* operator->() const { return &get(); }
    const T& operator*() const { return get(); }

    /// Stores `value` and sends it; sends even when the value is equal (as the platform did).
    void set(T value) {
        if (owner_) owner_->objectWillChange.send(Unit{});
        if (lent())
            core_->held = std::make_shared<Held>(std::move(value));
        else
            core_->held->value = std::move(value);
        send();
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    /// Changes the value in place (a copy of it while it is lent) and sends the result.
    template <class F>
    void modify(F f) {
        if (owner_) owner_->objectWillChange.send(Unit{});
        if (lent()) core_->held = std::make_shared<Held>(core_->held->value);
        f(core_->held->value);
        send();
    }

    /// The current value, unchanged for as long as the pointer lives; it may be read and let go on any thread.
    std::shared_ptr<const T> share() const {
        auto held = core_->held;
        held->lent.fetch_add(1, std::memory_order_relaxed);
        return std::shared_ptr<const T>(&held->value, [held](const T*) mutable {
            // Release: the borrower's reads come before the owner's next change in place.
            held->lent.fetch_sub(1, std::memory_order_release);
            held.reset();
        });
    }

    Publisher<T> publisher() const {
        return Publisher<T>([weak = std::weak_ptr<Core>(core_)](typename Publisher<T>::Sink s) {
            auto core = weak.lock();
            if (!core) return AnyCancellable();
            auto c = detail::SubjectCore<T>::add(core->subject, s);
            auto held = core->held;
            s(held->value);
            return c;
        });
    }

private:
    /// The value, and how many share() pointers to it live.
    struct Held {
        explicit Held(const T& v) : value(v) {}
        explicit Held(T&& v) : value(std::move(v)) {}
        T value;
        std::atomic<long> lent{0};
    };
    struct Core {
        std::shared_ptr<Held> held;
        std::shared_ptr<detail::SubjectCore<T>> subject = std::make_shared<detail::SubjectCore<T>>();
    };

    bool lent() const { return core_->held->lent.load(std::memory_order_acquire) != 0; }
    /// Each subscriber gets the value as it is at its turn: one that changes it during the send may have put a
    /// copy in its place.
    void send() {
        auto core = core_;
        core->subject->sendEach([core] {
            auto held = core->held;
            return std::shared_ptr<const T>(held, &held->value);
        });
    }

    ObservableObject* owner_;
    std::shared_ptr<Core> core_;
};

/// A published value that anyone may read and observe but only `Owner` may change: set() and modify() are
/// private, and the owner hands the writable value (writable()) to what it lets change it.
template <class T, class Owner>
class ReadOnlyPublished {
public:
    ReadOnlyPublished(ObservableObject* owner, T initial) : value_(owner, std::move(initial)) {}

    const T& get() const { return value_.get(); }
    operator const T&() const { return value_.get(); }
    const T* operator->() const { return &value_.get(); }
    const T& operator*() const { return value_.get(); }
    Publisher<T> publisher() const { return value_.publisher(); }
    std::shared_ptr<const T> share() const { return value_.share(); }

private:
    friend Owner;

    void set(T value) { value_.set(std::move(value)); }
    ReadOnlyPublished& operator=(T value) {
        value_.set(std::move(value));
        return *this;
    }
    template <class F>
    void modify(F f) {
        value_.modify(std::move(f));
    }
    Published<T>& writable() { return value_; }

    Published<T> value_;
};

/// Sends the tuple of the latest values once every publisher has sent one, then on each new value.
template <class A, class B>
Publisher<std::tuple<A, B>> combineLatest(Publisher<A> a, Publisher<B> b) {
    return Publisher<std::tuple<A, B>>([a, b](typename Publisher<std::tuple<A, B>>::Sink down) {
        struct State {
            std::optional<A> a;
            std::optional<B> b;
        };
        auto st = std::make_shared<State>();
        auto emit = [st, down] {
            if (st->a && st->b) down(std::tuple<A, B>(*st->a, *st->b));
        };
        auto ca = std::make_shared<AnyCancellable>(a.sink([st, emit](const A& v) {
            st->a = v;
            emit();
        }));
        auto cb = std::make_shared<AnyCancellable>(b.sink([st, emit](const B& v) {
            st->b = v;
            emit();
        }));
        return AnyCancellable([ca, cb] {
            ca->cancel();
            cb->cancel();
        });
    });
}

template <class A, class B, class C>
Publisher<std::tuple<A, B, C>> combineLatest(Publisher<A> a, Publisher<B> b, Publisher<C> c) {
    return combineLatest(combineLatest(a, b), c).map([](const std::tuple<std::tuple<A, B>, C>& v) {
        return std::tuple<A, B, C>(std::get<0>(std::get<0>(v)), std::get<1>(std::get<0>(v)), std::get<1>(v));
    });
}

/// Sends the values of both publishers as they come.
template <class T>
Publisher<T> merge(Publisher<T> a, Publisher<T> b) {
    return Publisher<T>([a, b](typename Publisher<T>::Sink down) {
        auto ca = std::make_shared<AnyCancellable>(a.sink(down));
        auto cb = std::make_shared<AnyCancellable>(b.sink(down));
        return AnyCancellable([ca, cb] {
            ca->cancel();
            cb->cancel();
        });
    });
}

}  // namespace platform
