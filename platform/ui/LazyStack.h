#pragma once
// Lazy containers: a stack (and LazyVGrid in View.h) that builds only the children near the visible part of
// the vertical scroll view it is in (a visible height above and below it), as it scrolls; outside a scroll
// view it builds all. A child not built holds its place with its last laid-out height, or the average height
// of those built. Give the children ids, so that a child keeps its height and state while others come and go.
//
//     ScrollView(LazyVStack(HAlign::leading, 0, rows))   // a thousand rows, about thirty built
//
// The host tells the graph where each scroll view stands (ViewGraph::setScrollOffset).
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

View LazyVStack(HAlign alignment, double spacing, std::vector<View> children);

}  // namespace platform::ui
