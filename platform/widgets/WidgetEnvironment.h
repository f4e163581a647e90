#pragma once
// What a widget's views read from the host that draws them: the family (size) being drawn, the rendering
// mode, and the widget-wide link; and how a view marks the parts that join the accent group.
//
//     View body(ViewContext& ctx) const {
//         auto family = ctx.environment().get<WidgetFamilyKey>();
//         bool full = ctx.environment().get<WidgetRenderingModeKey>() == WidgetRenderingMode::fullColor;
//         return widgetURL(widgetAccentable(Text("On"), true), "vestagon://open");
//     }
//
// The host fills the keys before it renders an entry; tests set them on the graph's base environment. Links
// are opened through the environment's openURL, which the host installs.
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace platform::widgets {

/// The sizes a widget is drawn in, smallest first.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

/// Full colour, or one of the modes in which the host recolours the widget.
enum class WidgetRenderingMode { fullColor, accented, vibrant };

struct WidgetFamilyKey {
    using Value = WidgetFamily;
    static constexpr WidgetFamily defaultValue = WidgetFamily::systemSmall;
};
struct WidgetRenderingModeKey {
    using Value = WidgetRenderingMode;
    static constexpr WidgetRenderingMode defaultValue = WidgetRenderingMode::fullColor;
};
/// Set on the views inside a part marked accentable.
struct WidgetAccentableKey {
    using Value = bool;
    static constexpr bool defaultValue = false;
};
/// The link a tap on the widget outside its buttons opens, as set on the container.
struct WidgetURLKey {
    using Value = std::string;
    static inline const std::string defaultValue;
};

/// "small", "medium", "large", "extraLarge".
std::string_view familyName(WidgetFamily family);
std::optional<WidgetFamily> familyNamed(std::string_view name);
/// The size the host shows a family at, in points: 170 x 170, 364 x 170, 364 x 382, 760 x 382.
ui::Size displaySize(WidgetFamily family);
/// The margin the host keeps around the content.
inline constexpr double contentMargin = 16;

/// `view` marked as joining (true) or not joining the accent group in the accented mode.
ui::View widgetAccentable(const ui::View& view, bool accentable = true);
/// Whether a resolved node lies inside a part marked accentable.
bool isWidgetAccentable(const ui::Node& node);
/// `view` opening `url` when tapped outside its own buttons.
ui::View widgetURL(ui::View view, std::string url);
/// The widget-wide link set on a node or around it (empty when none).
std::string widgetURLOf(const ui::Node& node);

}  // namespace platform::widgets
