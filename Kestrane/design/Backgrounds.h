#pragma once
// The card, panel, capsule and group backgrounds: a shape filled with the card colour, its border drawn
// inside its edge.
#include "platform/ui/View.h"

namespace vestagon {

/// A continuous rounded rectangle of `radius` in Theme.card, edged in Theme.cardEdge, with the card shadow
/// (radius 8, 4 down).
platform::ui::View cardBackground(double radius);
/// `view` with cardBackground(radius) behind it.
platform::ui::View card(const platform::ui::View& view, double radius);
/// As the card background with corner radius 16 and no shadow; put behind text fields.
platform::ui::View panelBackground();
/// A capsule in Theme.card edged in Theme.cardEdge.
platform::ui::View capsuleBackground();
/// The card of a settings group: corner radius 10, shadow radius 2, 1 down.
platform::ui::View groupBackground();

}  // namespace vestagon
