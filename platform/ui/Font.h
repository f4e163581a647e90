#pragma once
// Fonts of the view tree: the system face at a size and weight, or a custom face named by its PostScript
// name, each scaling relative to a text style.
#include <cstdint>
#include <optional>
#include <string>

namespace platform::ui {

enum class TextStyle : std::uint8_t {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption,
    caption2,
};

enum class FontWeight : std::uint16_t {
    ultraLight = 100,
    thin = 200,
    light = 300,
    regular = 400,
    medium = 500,
    semibold = 600,
    bold = 700,
    heavy = 800,
    black = 900,
};

struct Font {
    /// PostScript name of a custom face; empty for the system face.
    std::string name;
    double size = 13;
    /// The weight of the system face; for a custom face the weight its name stands for, drawn when the
    /// face is missing and the system face stands in.
    FontWeight weight = FontWeight::regular;
    /// The text style the size scales with (the user's text-size setting), when any.
    std::optional<TextStyle> relativeTo;

    static Font system(double size, FontWeight weight = FontWeight::regular) { return {"", size, weight, {}}; }
    /// The system face of a text style at its default size.
    static Font system(TextStyle style);
    static Font custom(std::string name, double size, TextStyle relativeTo, FontWeight weight = FontWeight::regular) {
        return {std::move(name), size, weight, relativeTo};
    }
    /// The default font of texts: the system body style.
    static Font body() { return system(TextStyle::body); }

    bool isSystem() const { return name.empty(); }
    Font withWeight(FontWeight w) const {
        Font f = *this;
        f.weight = w;
        return f;
    }
    bool operator==(const Font&) const = default;
};

/// Default point size of a text style, at the standard text-size setting.
double defaultSize(TextStyle style);

}  // namespace platform::ui
