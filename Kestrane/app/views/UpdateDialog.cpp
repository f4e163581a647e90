#include "Kestrane/app/views/UpdateDialog.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/PrimaryButton.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View UpdateDialog::body() const {
    std::vector<View> rows = lines;
    auto act = action;
    rows.push_back(View(PrimaryButton{.title = button,
                                      .action =
                                          [act] {
                                              if (act) act();
                                          }})
                       .keyboardShortcut(KeyboardShortcut::defaultAction())
                       .padding(Edge::top, buttonGap));
    View stack =
        VStack(HAlign::leading, 0, std::move(rows)).padding(28).frame({.width = width}).background(Fill(Theme::ground));
    return withAppearance(stack);
}

}  // namespace vestagon
