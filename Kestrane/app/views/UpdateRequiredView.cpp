#include "Kestrane/app/views/UpdateRequiredView.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/PrimaryButton.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View UpdateRequiredView::body() const {
    auto action = update;
    View stack = VStack(HAlign::leading, 0,
                        {Text("Update Vestagon").font(Theme::titleFont).foregroundColor(Theme::ink).padding(Edge::top, 20),
                         Text("This version has a problem that's fixed in the latest one. Update to keep Vestagon "
                              "working.")
                             .font(Theme::bodyFont)
                             .foregroundColor(Theme::inkSoft)
                             .fixedSize(false, true)
                             .padding(Edge::top, 8),
                         View(PrimaryButton{.title = "Update Vestagon", .action = [action] { if (action) action(); }})
                             .keyboardShortcut(KeyboardShortcut::defaultAction())
                             .padding(Edge::top, 24)})
                     .padding(28)
                     .frame({.width = 420})
                     .background(Fill(Theme::ground));
    return withAppearance(stack);
}

}  // namespace vestagon
