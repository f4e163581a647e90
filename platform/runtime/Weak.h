#pragma once
// Callbacks that hold their object weakly: a late call into an object that is gone does nothing.
#include <functional>
#include <memory>
#include <type_traits>

namespace platform {

/// Wraps `f(T&, args...)` into a callable that holds `object` weakly and returns nothing.
template <class T, class F>
auto weakly(const std::shared_ptr<T>& object, F f) {
    return [w = std::weak_ptr<T>(object), f = std::move(f)](auto&&... args) {
        if (auto strong = w.lock()) std::invoke(f, *strong, std::forward<decltype(args)>(args)...);
    };
}

/// Like weakly(), for results: returns `fallback` when the object is gone.
template <class T, class F, class R>
auto weaklyOr(const std::shared_ptr<T>& object, R fallback, F f) {
    return [w = std::weak_ptr<T>(object), f = std::move(f), fallback](auto&&... args) -> R {
        if (auto strong = w.lock()) return std::invoke(f, *strong, std::forward<decltype(args)>(args)...);
        return fallback;
    };
}

}  // namespace platform
