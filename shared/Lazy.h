#pragma once
// A value built on first use, once per process, from any thread; later reads take no lock. The theme's
// font tokens are such values, because their face names are probed only when a font is first needed.
#include <concepts>
#include <mutex>
#include <optional>

namespace vestagon {

template <class T>
class Lazy {
public:
    using Make = T (*)();
    constexpr explicit Lazy(Make make) : make_(make) {}
    Lazy(const Lazy&) = delete;
    Lazy& operator=(const Lazy&) = delete;

    const T& get() const {
        std::call_once(once_, [this] { value_.emplace(make_()); });
        return *value_;
    }
    operator const T&() const { return get(); }  // NOLINT: a token reads as its value
    /// Also converts to what the value converts to (a gradient token to a shape style).
    template <class U>
    requires(!std::same_as<U, T> && std::convertible_to<const T&, U>) operator U() const {  // NOLINT
        return U(get());
    }
    const T* operator->() const { return &get(); }

private:
    Make make_;
    mutable std::once_flag once_;
    mutable std::optional<T> value_;
};

}  // namespace vestagon
