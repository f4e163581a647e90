#pragma once
// Values a view passes down to everything inside it: colour scheme, enabled flag, font, text colour, the
// control styles, the dismiss and open-URL actions, and keys that other code declares for itself.
//
// A key of one's own:
//     struct OnBrandGradientKey { using Value = bool; static constexpr bool defaultValue = false; };
//     env.get<OnBrandGradientKey>();  view.environment<OnBrandGradientKey>(true);
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "platform/ui/Binding.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace platform::ui {

class View;
class Environment;

enum class ButtonRole : std::uint8_t { none, cancel, destructive };

enum class EventModifiers : std::uint8_t { none = 0, command = 1, shift = 2, option = 4, control = 8 };
inline constexpr EventModifiers operator|(EventModifiers a, EventModifiers b) {
    return static_cast<EventModifiers>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

/// A key that runs a button: "escape", "return", or one character, with modifier keys.
struct KeyboardShortcut {
    std::string key;
    EventModifiers modifiers = EventModifiers::none;
    bool operator==(const KeyboardShortcut&) const = default;

    static KeyboardShortcut cancelAction() { return {"escape"}; }
    static KeyboardShortcut defaultAction() { return {"return"}; }
};

enum class ButtonStyle : std::uint8_t { automatic, bordered, borderedProminent, plain, borderless, link };
enum class TextFieldStyle : std::uint8_t { automatic, roundedBorder, plain };
enum class PickerStyle : std::uint8_t { automatic, menu, segmented, radioGroup };
enum class ProgressStyle : std::uint8_t { automatic, circular, linear };
enum class ControlSize : std::uint8_t { mini, small, regular, large };
enum class TextAlignment : std::uint8_t { leading, center, trailing };
/// Where a text cut to its room loses its characters: at its start, in its middle or at its end.
enum class TruncationMode : std::uint8_t { head, middle, tail };
/// Whether the window holding a view is the key window, active, or in the background.
enum class ControlActiveState : std::uint8_t { key, active, inactive };

/// What a toggle style draws a toggle from.
struct ToggleStyleConfiguration;

/// A toggle style: makes the body of every toggle it applies to.
class ToggleStyle {
public:
    virtual ~ToggleStyle() = default;
    virtual View makeBody(const ToggleStyleConfiguration& configuration, const Environment& environment) const = 0;
};

/// What an alert style draws an alert or confirmation dialog from.
struct AlertConfiguration;

/// An alert style: makes the body of every alert and confirmation dialog presented from inside it.
class AlertStyle {
public:
    virtual ~AlertStyle() = default;
    virtual View makeBody(const AlertConfiguration& configuration, const Environment& environment) const = 0;
};

/// How changes of the views inside move from old to new values (drawn by the host; the tree itself always
/// holds the new values).
struct Animation {
    enum class Curve : std::uint8_t { linear, easeIn, easeOut, easeInOut };
    Curve curve = Curve::easeInOut;
    double duration = 0.35;
    bool repeats = false;
    bool autoreverses = false;

    static Animation easeInOut(double duration) { return {Curve::easeInOut, duration}; }
    static Animation easeOut(double duration) { return {Curve::easeOut, duration}; }
    static Animation linear(double duration) { return {Curve::linear, duration}; }
    /// Runs again and again, starting over (or swinging back when `autoreverses`).
    Animation repeatForever(bool reverses = true) const {
        Animation a = *this;
        a.repeats = true;
        a.autoreverses = reverses;
        return a;
    }
    bool operator==(const Animation&) const = default;
};

/// Hides the titles of pickers inside.
struct LabelsHiddenKey {
    using Value = bool;
    static constexpr bool defaultValue = false;
};

class Environment {
public:
    ColorScheme colorScheme = ColorScheme::light;
    bool isEnabled = true;
    ControlActiveState controlActiveState = ControlActiveState::key;

    // Text
    std::optional<Font> font;
    std::optional<ShapeStyle> foregroundStyle;
    TextAlignment multilineTextAlignment = TextAlignment::leading;
    std::optional<int> lineLimit;
    TruncationMode truncationMode = TruncationMode::tail;
    double lineSpacing = 0;
    double tracking = 0;
    double minimumScaleFactor = 1;
    bool underline = false;

    // Controls
    ButtonStyle buttonStyle = ButtonStyle::automatic;
    std::shared_ptr<const ToggleStyle> toggleStyle;  // none: the platform's checkbox
    std::shared_ptr<const AlertStyle> alertStyle;    // none: the platform's alert
    PickerStyle pickerStyle = PickerStyle::automatic;
    TextFieldStyle textFieldStyle = TextFieldStyle::automatic;
    ProgressStyle progressStyle = ProgressStyle::automatic;
    ControlSize controlSize = ControlSize::regular;
    std::optional<Animation> animation;

    /// The tint of standard controls (bordered prominent buttons, switches, links, progress).
    Color tint = Color::accentColor;

    // Taken by the controls inside (the first button takes the shortcut, every text field the submit action
    // and the focus binding), not passed on into their labels.
    std::optional<KeyboardShortcut> keyboardShortcut;
    std::function<void()> onSubmit;
    std::optional<Binding<bool>> focusBinding;

    /// Closes the sheet or popover the view is in; does nothing outside one.
    std::function<void()> dismiss;
    /// Opens a web address; the host installs the desktop's handler.
    std::function<void(const std::string&)> openURL;

    template <class Key>
    typename Key::Value get() const {
        auto it = custom_.find(std::type_index(typeid(Key)));
        if (it == custom_.end()) return Key::defaultValue;
        return std::any_cast<typename Key::Value>(it->second);
    }
    template <class Key>
    void set(typename Key::Value value) {
        custom_[std::type_index(typeid(Key))] = std::move(value);
    }

private:
    std::map<std::type_index, std::any> custom_;
};

}  // namespace platform::ui
