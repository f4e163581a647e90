#include "Kestrane/views/settings/DoneSheet.h"

#include "Kestrane/design/Appearance.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View DoneSheet::body(ViewContext& ctx) const {
    View done = Button("Done",
                       [dismiss = ctx.environment().dismiss] {
                           if (dismiss) dismiss();
                       })
                    .buttonStyle(ButtonStyle::borderedProminent)
                    .tint(Theme::accent)
                    .controlSize(ControlSize::large)
                    .keyboardShortcut(KeyboardShortcut::cancelAction())
                    // A page of switches starts here, where Return closes it and Space flips nothing.
                    .defaultFocus();
    View row = HStack({Spacer(), done}).padding(EdgeInsets{14, 28, 14, 28});
    View sheet = VStack(HAlign::center, 0, {content, Rectangle().fill(Theme::cardEdge).frame({.height = 1}), row})
                     .background(Fill(Theme::ground));
    return withAppearance(sheet);
}

}  // namespace vestagon
