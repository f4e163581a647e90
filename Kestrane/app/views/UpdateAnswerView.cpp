#include "Kestrane/app/views/UpdateAnswerView.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/PrimaryButton.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View UpdateAnswerView::body() const {
    auto done = close;
    View stack = VStack(HAlign::leading, 0,
                        {Text(line).font(Theme::bodyFont).foregroundColor(Theme::ink).fixedSize(false, true).padding(Edge::top, 8),
                         View(PrimaryButton{.title = "OK", .action = [done] { if (done) done(); }})
                             .keyboardShortcut(KeyboardShortcut::defaultAction())
                             .padding(Edge::top, 20)})
                     .padding(28)
                     .frame({.width = 380})
                     .background(Fill(Theme::ground));
    return withAppearance(stack);
}

}  // namespace vestagon
