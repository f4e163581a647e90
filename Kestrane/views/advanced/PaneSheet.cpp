#include "Kestrane/views/advanced/PaneSheet.h"

#include "Kestrane/design/Appearance.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View PaneSheet::body(ViewContext& ctx) const {
    std::function<void()> dismiss = ctx.environment().dismiss;
    View done = Button("Done",
                       [dismiss] {
                           if (dismiss) dismiss();
                       })
                    .keyboardShortcut(KeyboardShortcut::cancelAction())
                    .buttonStyle(ButtonStyle::borderedProminent)
                    .tint(Theme::accent)
                    .controlSize(ControlSize::large)
                    // A sheet of switches starts here, where Return closes it and Space flips nothing.
                    .defaultFocus();
    View page = VStack(HAlign::center, 0,
                       {content ? content() : EmptyView(), Rectangle().fill(Theme::cardEdge).frame({.height = 1}),
                        HStack(VAlign::center, {Spacer(), done}).padding(EdgeInsets{14, 28, 14, 28})})
                    .background(ShapeStyle(Theme::ground));
    return withAppearance(page);
}

}  // namespace vestagon
