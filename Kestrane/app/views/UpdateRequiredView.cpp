#include "Kestrane/app/views/UpdateRequiredView.h"

#include "Kestrane/app/views/UpdateDialog.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View UpdateRequiredView::body() const {
    View title = Text("Update Vestagon").font(Theme::titleFont).foregroundColor(Theme::ink).padding(Edge::top, 20);
    View why = Text("This version has a problem that's fixed in the latest one. Update to keep Vestagon working.")
                   .font(Theme::bodyFont)
                   .foregroundColor(Theme::inkSoft)
                   .fixedSize(false, true)
                   .padding(Edge::top, 8);
    return UpdateDialog{
        .lines = {title, why}, .button = "Update Vestagon", .action = update, .buttonGap = 24, .width = 420}
        .body();
}

}  // namespace vestagon
