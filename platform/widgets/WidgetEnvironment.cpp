#include "platform/widgets/WidgetEnvironment.h"

#include <array>

namespace platform::widgets {

namespace {

struct FamilyRow {
    WidgetFamily family;
    std::string_view name;
    ui::Size size;
};

constexpr std::array<FamilyRow, 4> families{{
    {WidgetFamily::systemSmall, "small", {170, 170}},
    {WidgetFamily::systemMedium, "medium", {364, 170}},
    {WidgetFamily::systemLarge, "large", {364, 382}},
    {WidgetFamily::systemExtraLarge, "extraLarge", {760, 382}},
}};

const FamilyRow& row(WidgetFamily family) {
    for (const auto& r : families)
        if (r.family == family) return r;
    return families[0];
}

// Opens the link through the host's handler, read from the environment the container sits in.
struct TapToOpen {
    ui::View content;
    std::string url;
    ui::View body(ui::ViewContext& ctx) const {
        auto open = ctx.environment().openURL;
        return content.onTapGesture([open, link = url] {
            if (open) open(link);
        });
    }
};

}  // namespace

std::string_view familyName(WidgetFamily family) { return row(family).name; }

std::optional<WidgetFamily> familyNamed(std::string_view name) {
    for (const auto& r : families)
        if (r.name == name) return r.family;
    return std::nullopt;
}

ui::Size displaySize(WidgetFamily family) { return row(family).size; }

ui::View widgetAccentable(const ui::View& view, bool accentable) {
    return view.environment<WidgetAccentableKey>(accentable);
}

bool isWidgetAccentable(const ui::Node& node) { return node.env && node.environment().get<WidgetAccentableKey>(); }

ui::View widgetURL(ui::View view, std::string url) {
    ui::View tappable(TapToOpen{std::move(view), url});
    return tappable.environment<WidgetURLKey>(std::move(url));
}

std::string widgetURLOf(const ui::Node& node) {
    return node.env ? node.environment().get<WidgetURLKey>() : std::string();
}

}  // namespace platform::widgets
