#include "platform/ui/Color.h"

namespace platform::ui {

LinearGradient LinearGradient::evenly(std::vector<Color> colors, UnitPoint start, UnitPoint end) {
    LinearGradient g;
    g.start = start;
    g.end = end;
    auto n = colors.size();
    for (std::size_t i = 0; i < n; ++i)
        g.stops.push_back({colors[i], n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0});
    return g;
}

ShapeStyle ShapeStyle::opacity(double amount) const {
    if (const auto* c = color()) return c->opacity(amount);
    LinearGradient g = *gradient();
    for (auto& s : g.stops) s.color = s.color.opacity(amount);
    return g;
}

}  // namespace platform::ui
