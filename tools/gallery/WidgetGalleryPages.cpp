#include "tools/gallery/WidgetGalleryPages.h"

#include "KestraneWidgets/BrandTile.h"
#include "KestraneWidgets/MarkGlyph.h"
#include "KestraneWidgets/StatusLayout.h"
#include "KestraneWidgets/WidgetButton.h"
#include "KestraneWidgets/WidgetLockup.h"
#include "shared/Theme.h"

using namespace vestagon;
using namespace platform::ui;
using platform::widgets::WidgetFamily;
using platform::widgets::WidgetRenderingMode;

namespace gallery {

namespace {

// A status with `count` unconfirmed unlocks, the newest `dates` of them an hour apart.
StatusLayout status(WidgetFamily family, bool on, int count, int dates) {
    platform::Date now = platform::Date::now();
    WidgetStatus s;
    s.isOn = on;
    if (on) s.since = platform::Date{now.secondsSince2001 - 5400};
    s.othersCount = count;
    for (int i = 0; i < dates; ++i) s.recent.push_back(platform::Date{now.secondsSince2001 - 3600.0 * (i + 1)});
    return StatusLayout{family, s, now, false};
}

View inMode(View view, WidgetRenderingMode mode) {
    return view.transformEnvironment(
        [mode](Environment& env) { env.set<platform::widgets::WidgetRenderingModeKey>(mode); });
}

// A layout as the host shows it: its family's size, the margins, the widget ground.
View hosted(const StatusLayout& layout, WidgetRenderingMode mode = WidgetRenderingMode::fullColor) {
    auto size = platform::widgets::displaySize(layout.family);
    return View(layout)
        .padding(platform::widgets::contentMargin)
        .frame(size.width, size.height, Alignment::topLeading)
        .background(Fill(Theme::ground))
        .clipShape(RoundedRectangle(20).shape())
        .overlay(RoundedRectangle(20).strokeBorder(Theme::cardEdge, 1))
        .transformEnvironment([family = layout.family, mode](Environment& env) {
            env.set<platform::widgets::WidgetFamilyKey>(family);
            env.set<platform::widgets::WidgetRenderingModeKey>(mode);
        });
}

}  // namespace

std::vector<Section> widgetSections() {
    return {
        {"widget-small", "Widget: small, off and on, and accented",
         [] {
             return HStack(VAlign::top, 12,
                           {hosted(status(WidgetFamily::systemSmall, false, 0, 0)),
                            hosted(status(WidgetFamily::systemSmall, true, 12, 8), WidgetRenderingMode::accented)});
         }},
        {"widget-medium", "Widget: medium, off and on",
         [] {
             return VStack(HAlign::leading, 12,
                           {hosted(status(WidgetFamily::systemMedium, false, 3, 3)),
                            hosted(status(WidgetFamily::systemMedium, true, 12, 8))});
         }},
        {"widget-large", "Widget: large, 12 unconfirmed",
         [] { return hosted(status(WidgetFamily::systemLarge, true, 12, 8)); }},
        {"widget-components", "Widget: buttons, lockup, tile and mark",
         [] {
             auto buttons = [](WidgetRenderingMode mode) {
                 return inMode(HStack(VAlign::center, 8,
                                      {WidgetButton{"Turn on", true, "vestagon://turn-on"},
                                       WidgetButton{"Open", false, "vestagon://open"}})
                                   .frame({.width = 240}),
                               mode);
             };
             return VStack(HAlign::leading, 14,
                           {buttons(WidgetRenderingMode::fullColor), buttons(WidgetRenderingMode::accented),
                            inMode(WidgetLockup{}, WidgetRenderingMode::fullColor),
                            inMode(WidgetLockup{}, WidgetRenderingMode::accented),
                            HStack(VAlign::center, 16,
                                   {BrandTile{19}, BrandTile{40}, MarkGlyph{15, true, Color::primary, Color::primary},
                                    MarkGlyph{40, false, Theme::ink, Theme::danger}})});
         }},
    };
}

}  // namespace gallery
