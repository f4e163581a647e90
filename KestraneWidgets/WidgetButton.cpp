#include "KestraneWidgets/WidgetButton.h"

#include "platform/widgets/WidgetEnvironment.h"
#include "shared/Theme.h"

using namespace platform::ui;
using platform::widgets::WidgetRenderingMode;

namespace vestagon {

View WidgetButton::body(ViewContext& ctx) const {
    bool full = ctx.environment().get<platform::widgets::WidgetRenderingModeKey>() == WidgetRenderingMode::fullColor;
    View capsule;
    Color text;
    if (full && filled) {
        capsule = Capsule().fill(Theme::accent);
        text = Theme::raised;
    } else if (full) {
        capsule = Capsule().fill(Theme::card).overlay(Capsule().strokeBorder(Theme::cardEdge, 1));
        text = Theme::ink;
    } else if (filled) {
        capsule = Capsule().fill(Color::primary.opacity(0.2));
        text = Color::primary;
    } else {
        capsule = Capsule().strokeBorder(Color::primary.opacity(0.35), 1);
        text = Color::primary;
    }
    View label = Text(title)
                     .font(customFont(JakartaWeight::bold, 13, TextStyle::subheadline))
                     .lineLimit(1)
                     .minimumScaleFactor(0.8)
                     .foregroundColor(text)
                     .frame(FrameSpec{.maxWidth = infinity, .alignment = Alignment::center})
                     .frame(FrameSpec{.height = 32})
                     .background(capsule);
    auto open = ctx.environment().openURL;
    View button = Button(label, [open, link = url] {
                      if (open) open(link);
                  }).buttonStyle(ButtonStyle::plain);
    return platform::widgets::widgetAccentable(button, filled).accessibilityLabel(title);
}

}  // namespace vestagon
