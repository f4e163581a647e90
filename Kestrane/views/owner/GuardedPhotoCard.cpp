#include "Kestrane/views/owner/GuardedPhotoCard.h"

#include "Kestrane/views/owner/Silhouette.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View GuardedPhotoCard::body() const {
    bool hasImage = image && *image;
    View inside = hasImage ? View(Image(*image)
                                      .resizable()
                                      .scaledToFill()
                                      .frame({.maxWidth = infinity, .maxHeight = infinity})
                                      .clipped())
                           : View(Silhouette{});
    const char* label = !hasImage   ? "No photo"
                        : ofOpening ? "The photo just taken of whoever opened it"
                                    : "The photo just taken of whoever unlocked this computer";
    return Rectangle()
        .fill(Theme::hairline)
        .overlay(inside)
        .clipShape(Shape{Shape::Kind::roundedRectangle, 26})
        .accessibilityElement(AccessibilityChildren::ignore)
        .accessibilityLabel(label);
}

}  // namespace vestagon
