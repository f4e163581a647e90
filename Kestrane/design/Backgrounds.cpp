#include "Kestrane/design/Backgrounds.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {
View edged(const ShapeView& shape) { return ZStack({shape.fill(Theme::card), shape.strokeBorder(Theme::cardEdge, 1)}); }
}  // namespace

View cardBackground(double radius) { return edged(RoundedRectangle(radius)).shadow(Theme::shadow, 8, 0, 4); }

View card(const View& view, double radius) { return view.background(cardBackground(radius)); }

View panelBackground() { return edged(RoundedRectangle(16)); }

View capsuleBackground() { return edged(Capsule()); }

View groupBackground() { return edged(RoundedRectangle(10)).shadow(Theme::shadow, 2, 0, 1); }

}  // namespace vestagon
