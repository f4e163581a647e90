#include "Kestrane/design/SmallPhoto.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View SmallPhoto::body() const {
    View inside = EmptyView();
    if (coming && !locked)
        inside = *coming;
    else if (image && *image && !locked)
        inside = Image(*image).resizable().scaledToFill();
    else if (locked)
        inside = SystemImage("lock.fill")
                     .font(Font::system(0.3 * height, FontWeight::semibold))
                     .foregroundColor(Theme::track);
    return Rectangle()
        .fill(Theme::hairline)
        .frame(width, height)
        .overlay(inside)
        .clipShape(Shape{Shape::Kind::roundedRectangle, radius})
        .accessibilityLabel(locked ? "Photo behind the owner check" : "");
}

}  // namespace vestagon
