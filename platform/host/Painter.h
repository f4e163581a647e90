#pragma once
// Draws a laid-out view tree with QPainter. Scroll views and text fields are not drawn here: the host puts
// Qt widgets in their place, and scroll content is drawn by the canvas inside the scroll area.
#include <QPainter>

#include <functional>
#include <string>

#include "platform/ui/Node.h"

namespace platform::host {

struct PaintOptions {
    /// Whether the button of an identity is held down (its label is drawn dimmed).
    std::function<bool(const std::string& identity)> isPressed;
    /// Draw scroll content in place (for images of whole trees) instead of leaving it to a scroll area.
    bool drawScrollContent = false;
};

void paintTree(QPainter& painter, const ui::Node& root, const PaintOptions& options = {});

}  // namespace platform::host
