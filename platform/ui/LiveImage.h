#pragma once
// A picture that arrives after its view was drawn: a row's photo decoded off the main thread.
//
//     LiveImage([photos, name] { return photos.peek(name); }, photos.arrivals(), true)
//         .scaledToFill()
//
// The view reads its bitmap from `source` when it is rendered. When `arrivals` announces a change, the graph
// reads the sources of the live pictures it shows again, puts the new bitmaps in place and lays the tree out
// again, without rendering any view again: in a list of a thousand rows the photos of the visible ones arrive
// for the price of a layout. A layout that moves a lazy list's rows or a geometry reader's size renders as
// usual. An empty bitmap draws nothing (a picture on its way). Main actor only; `arrivals` must outlive the
// views that name it.
#include <functional>

#include "platform/runtime/Published.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/View.h"

namespace platform::ui {

View LiveImage(std::function<Bitmap()> source, ObservableObject& arrivals, bool resizable);

}  // namespace platform::ui
