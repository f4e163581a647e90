#pragma once
// Colours that resolve per colour scheme, gradients, and the styles shapes and texts are drawn with.
//
// A Color holds a light and a dark sRGB value; which one is drawn is decided when the view is drawn, from
// the environment's colour scheme. A fixed colour has the same value twice.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

enum class ColorScheme : std::uint8_t { light, dark };

/// One sRGB colour, components 0 to 1.
struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    /// 0xRRGGBB with the given alpha.
    static constexpr RGBA hex(std::uint32_t rgb, double alpha = 1.0) {
        return {static_cast<double>((rgb >> 16) & 0xFF) / 255.0, static_cast<double>((rgb >> 8) & 0xFF) / 255.0,
                static_cast<double>(rgb & 0xFF) / 255.0, alpha};
    }
    /// The 24-bit value, each component rounded to its nearest byte (one outside 0 to 1 taken to its end).
    std::uint32_t rgbHex() const {
        auto byte = [](double c) { return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)); };
        return (byte(r) << 16) | (byte(g) << 8) | byte(b);
    }
    bool operator==(const RGBA&) const = default;
};

class Color {
public:
    constexpr Color() = default;
    /// A colour with a light and a dark value.
    constexpr Color(RGBA light, RGBA dark) : light_(light), dark_(dark) {}

    /// The same sRGB value in both schemes.
    static constexpr Color rgb(std::uint32_t hex, double alpha = 1.0) {
        return Color(RGBA::hex(hex, alpha), RGBA::hex(hex, alpha));
    }
    /// 0xRRGGBB for light, 0xRRGGBB for dark, both opaque.
    static constexpr Color dynamic(std::uint32_t lightHex, std::uint32_t darkHex) {
        return Color(RGBA::hex(lightHex), RGBA::hex(darkHex));
    }

    static const Color clear, white, black;
    /// Default text and symbol colour of the platform (near-black on light, near-white on dark).
    static const Color primary, secondary;
    /// The platform's accent for standard controls (bordered buttons, default switches, links).
    static const Color accentColor;
    /// Default separators and control borders.
    static const Color separator;
    /// The ground of windows and sheets that draw none of their own.
    static const Color windowBackground;

    constexpr RGBA resolve(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark_ : light_; }
    constexpr RGBA light() const { return light_; }
    constexpr RGBA dark() const { return dark_; }
    /// This colour with its alpha multiplied by `amount`.
    constexpr Color opacity(double amount) const {
        RGBA l = light_, d = dark_;
        l.a *= amount;
        d.a *= amount;
        return Color(l, d);
    }
    bool operator==(const Color&) const = default;

private:
    RGBA light_;
    RGBA dark_;
};

inline constexpr Color Color::clear{};
inline constexpr Color Color::white = Color::rgb(0xFFFFFF);
inline constexpr Color Color::black = Color::rgb(0x000000);
inline constexpr Color Color::primary{RGBA::hex(0x000000, 0.85), RGBA::hex(0xFFFFFF, 0.85)};
inline constexpr Color Color::secondary{RGBA::hex(0x000000, 0.5), RGBA::hex(0xFFFFFF, 0.55)};
inline constexpr Color Color::accentColor = Color::dynamic(0x007AFF, 0x0A84FF);
inline constexpr Color Color::separator{RGBA::hex(0x000000, 0.1), RGBA::hex(0xFFFFFF, 0.1)};
inline constexpr Color Color::windowBackground = Color::dynamic(0xECECEC, 0x1E1E1E);

struct GradientStop {
    Color color;
    double location = 0;
    bool operator==(const GradientStop&) const = default;
};

/// A linear gradient from `start` to `end` of whatever it fills.
struct LinearGradient {
    std::vector<GradientStop> stops;
    UnitPoint start = UnitPoint::top;
    UnitPoint end = UnitPoint::bottom;

    /// Colours spaced evenly from 0 to 1.
    static LinearGradient evenly(std::vector<Color> colors, UnitPoint start, UnitPoint end);
    bool operator==(const LinearGradient&) const = default;
};

/// What a shape is filled or stroked with, and what a text is drawn in.
class ShapeStyle {
public:
    ShapeStyle() = default;
    ShapeStyle(Color c) : value_(c) {}                      // NOLINT: a colour is a style
    ShapeStyle(LinearGradient g) : value_(std::move(g)) {}  // NOLINT: so is a gradient

    bool isColor() const { return std::holds_alternative<Color>(value_); }
    const Color* color() const { return std::get_if<Color>(&value_); }
    const LinearGradient* gradient() const { return std::get_if<LinearGradient>(&value_); }
    /// The same style with every colour's alpha multiplied by `amount`.
    ShapeStyle opacity(double amount) const;
    bool operator==(const ShapeStyle&) const = default;

private:
    std::variant<Color, LinearGradient> value_;
};

}  // namespace platform::ui
