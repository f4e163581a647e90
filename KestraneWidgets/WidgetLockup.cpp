#include "KestraneWidgets/WidgetLockup.h"

#include "KestraneWidgets/BrandTile.h"
#include "KestraneWidgets/Localized.h"
#include "KestraneWidgets/MarkGlyph.h"
#include "platform/widgets/WidgetEnvironment.h"
#include "shared/Theme.h"

using namespace platform::ui;
using platform::widgets::WidgetRenderingMode;

namespace vestagon {

View WidgetLockup::body(ViewContext& ctx) const {
    bool full = ctx.environment().get<platform::widgets::WidgetRenderingModeKey>() == WidgetRenderingMode::fullColor;
    View mark = full ? View(BrandTile{19})
                     : platform::widgets::widgetAccentable(MarkGlyph{15, true, Color::primary, Color::primary}, true);
    std::string word = localized("Vestagon");
    View wordmark = Text(word)
                        .font(customFont(JakartaWeight::extraBold, 15, TextStyle::subheadline))
                        .tracking(-0.2)
                        .lineLimit(1)
                        .foregroundColor(full ? Theme::ink : Color::primary);
    return HStack(VAlign::center, 7, {mark, wordmark})
        .accessibilityElement(AccessibilityChildren::combine)
        .accessibilityLabel(word);
}

}  // namespace vestagon
