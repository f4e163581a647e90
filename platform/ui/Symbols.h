#pragma once
// The project's icon set. Views name icons by the system symbol names ("lock.fill", "chevron.right"); this
// is the one table that answers those names, each icon drawn as paths on a 24 × 24 grid.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"

namespace platform::ui {

struct SymbolPart {
    enum class Paint : std::uint8_t {
        fill,
        stroke,
        /// Cut out of the parts drawn before it (a check mark in a filled circle).
        knockoutFill,
        knockoutStroke,
    };
    Path path;
    Paint paint = Paint::stroke;
    /// Stroke width in grid units at regular weight; heavier weights draw thicker.
    double lineWidth = 1.8;
};

struct SymbolDrawing {
    double width = 24;
    double height = 24;
    std::vector<SymbolPart> parts;
};

bool hasSymbol(std::string_view name);
/// The drawing of a symbol; an unknown name answers a question-mark box, so that a missing icon shows.
const SymbolDrawing& symbolDrawing(std::string_view name);
/// Every name the icon set answers, sorted.
std::vector<std::string> symbolNames();
/// The box a symbol takes at a font size.
Size symbolSize(std::string_view name, double pointSize);
/// How much thicker than regular a weight draws its strokes.
double symbolStrokeFactor(FontWeight weight);

}  // namespace platform::ui
