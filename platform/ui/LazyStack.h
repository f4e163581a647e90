#pragma once
// Lazy containers: a stack (and LazyVGrid in View.h) that builds only the children near the visible part of
// the vertical scroll view it is in (a visible height above and below it), as it scrolls; outside a scroll
// view it builds all. A child not built holds its place with its last laid-out height, or the average height
// of those built. Give the children ids, so that a child keeps its height and state while others come and go.
//
//     ScrollView(LazyVStack(HAlign::leading, 0, rows))   // a thousand rows, about thirty built
//     ScrollView(LazyVStack(HAlign::leading, 0, names->size(), [names](std::size_t i) { return Text((*names)[i]); }))
//
// A builder is called while the graph resolves, after the body that made it has returned: it holds what it
// reads (here a shared list), never a reference to the body's locals.
//
// The host tells the graph where each scroll view stands (ViewGraph::setScrollOffset).
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

View LazyVStack(HAlign alignment, double spacing, std::vector<View> children);
/// A lazy stack of `count` children that `child(i)` makes only as they come near view, so that rows far from
/// it cost nothing, not even their making. Each child is one view (not a group), known by its id if it has one.
View LazyVStack(HAlign alignment, double spacing, std::size_t count, std::function<View(std::size_t)> child);
/// A lazy grid of `count` children that `child(i)` makes only as they come near view: a grid of thousands
/// costs what its visible rows cost.
View LazyVGrid(std::vector<GridItem> columns, std::size_t count, std::function<View(std::size_t)> child,
               HAlign alignment = HAlign::center, double spacing = defaultSpacing);

}  // namespace platform::ui
