#include "Kestrane/views/advanced/PhotoProblemNote.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View PhotoProblemNote::body() const {
    View note = Text(text)
                    .font(compact ? Theme::captionFont : Theme::subheadFont)
                    .foregroundColor(overPhoto ? Color::white : Theme::ink)
                    .multilineTextAlignment(TextAlignment::center)
                    .fixedSize(false, true)
                    .padding(EdgeInsets{compact ? 8.0 : 12.0, compact ? 10.0 : 16.0, compact ? 8.0 : 12.0,
                                        compact ? 10.0 : 16.0});
    if (overPhoto) return note.frame({.maxWidth = infinity}).background(ShapeStyle(Color::black.opacity(0.6)));
    return note.frame({.maxWidth = infinity, .maxHeight = infinity});
}

}  // namespace vestagon
