#pragma once
// Draws a laid-out view tree with QPainter. Scroll views and text fields are not drawn here: the host puts
// Qt widgets in their place, and scroll content is drawn by the canvas inside the scroll area.
#include <QPainter>

#include <functional>
#include <string>

#include "platform/host/Animator.h"
#include "platform/ui/Node.h"

namespace platform::host {

struct PaintOptions {
    /// Whether the button of an identity is held down (its label is drawn dimmed).
    std::function<bool(const std::string& identity)> isPressed;
    /// What a moving node is drawn with meanwhile (Animator); none draws every node as it is.
    std::function<std::optional<AnimatedValues>(const ui::Node&)> animation;
    /// Draw scroll content in place (for images of whole trees) instead of leaving it to a scroll area.
    bool drawScrollContent = false;
};

void paintTree(QPainter& painter, const ui::Node& root, const PaintOptions& options = {});

}  // namespace platform::host
