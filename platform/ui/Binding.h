#pragma once
// A two-way reference to a value that lives elsewhere (a published field, view state, a record held by the
// caller): controls read it when drawn and write it when the user changes them.
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform::ui {

template <class T>
class Binding {
public:
    Binding() : Binding(constant(T{})) {}
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}

    T get() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }
    T operator*() const { return get(); }

    /// A binding that always reads `value` and ignores writes (for previews, tests and fixed controls).
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }
    /// A binding to a value it keeps itself, shared by its copies.
    static Binding stored(T initial) {
        auto cell = std::make_shared<T>(std::move(initial));
        return Binding([cell] { return *cell; }, [cell](T v) { *cell = std::move(v); });
    }
    /// A binding to a variable the caller keeps alive for as long as the binding is used.
    static Binding to(T& variable) {
        return Binding([&variable] { return variable; }, [&variable](T v) { variable = std::move(v); });
    }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

/// A Boolean binding that is true while `focus` holds `value`: setting it true stores `value`, setting it
/// false clears `focus` when it still holds `value`. For fields that share one focus variable.
template <class T>
Binding<bool> focusBinding(Binding<std::optional<T>> focus, T value) {
    return Binding<bool>([focus, value] { return focus.get() == value; },
                         [focus, value](bool on) {
                             if (on)
                                 focus.set(value);
                             else if (focus.get() == value)
                                 focus.set(std::nullopt);
                         });
}

/// A Boolean binding that is true while `item` holds a value; setting it false clears the item.
template <class T>
Binding<bool> presenceBinding(Binding<std::optional<T>> item) {
    return Binding<bool>([item] { return item.get().has_value(); },
                         [item](bool on) {
                             if (!on) item.set(std::nullopt);
                         });
}

}  // namespace platform::ui
