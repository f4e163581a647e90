#include "Kestrane/views/owner/Silhouette.h"

#include <algorithm>

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View Silhouette::body() const {
    return GeometryReader([](Size size) {
               double w = size.width, h = size.height;
               // The figure keeps a 334 by 400 portrait's proportions inside whatever it is given.
               double s = std::min(h * 334 / 400, w);
               double head = 0.33 * s;
               // Offsets move each shape from the centre to where its own centre belongs.
               return ZStack({Circle().fill(Theme::track).frame(head, head).offset(0, 0.42 * h - h / 2),
                              Ellipse().fill(Theme::track).frame(0.74 * s, 0.72 * h).offset(0, 1.02 * h - h / 2)})
                   .frame(w, h);
           })
        .accessibilityHidden();
}

}  // namespace vestagon
