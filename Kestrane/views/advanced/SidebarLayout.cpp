#include "Kestrane/views/advanced/SidebarLayout.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Kestrane/design/MarkTile.h"
#include "Kestrane/design/Tile.h"
#include "Kestrane/design/ViewSwitch.h"
#include "shared/Palette.h"
#include "shared/Theme.h"
#include "shared/WidgetStatus.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View paneIcon(MainPane pane) {
    switch (pane) {
        case MainPane::dashboard: return MarkTile{};
        case MainPane::unlocks: return Tile{"camera", Palette::red};
        case MainPane::watched: return Tile{"folder", Palette::attention};
        case MainPane::devices: return Tile{"laptopcomputer.and.iphone", Palette::ready};
        case MainPane::account: return Tile{"person.crop.circle", Palette::blue};
        case MainPane::settings: return Tile{"gearshape", Palette::grey};
    }
    return EmptyView();
}

View accountHeader(const SidebarLayout& layout) {
    const auto& email = layout.state.email;
    View avatar = ZStack({Circle().fill(LinearGradient::evenly({Color::rgb(0xB8C4DC), Color::rgb(0x8E9DBB)},
                                                               UnitPoint::top, UnitPoint::bottom)),
                          Text(avatarInitial(email)).font(Palette::subheadBoldFont).foregroundColor(Color::white)})
                      .frame(30, 30);
    View label = HStack(VAlign::center, 8,
                        {avatar, Text(email.value_or("Not signed in"))
                                     .font(Palette::caption2Font)
                                     .foregroundColor(email ? Theme::ink : Theme::inkSoft)
                                     .lineLimit(1)
                                     .truncationMode(TruncationMode::middle)})
                     .padding(Edge::horizontal, 6)
                     .accessibilityElement(AccessibilityChildren::combine);
    auto select = layout.actions.select;
    return Button(label,
                  [select] {
                      if (select) select(MainPane::account);
                  })
        .buttonStyle(ButtonStyle::plain);
}

View sidebarRow(MainPane pane, bool selected, std::optional<int> badge, std::optional<int> count,
                const std::function<void(MainPane)>& select) {
    const std::string title = paneTitle(pane);
    View trailing = EmptyView();
    std::string spoken = title;
    if (badge) {
        trailing = Text(std::to_string(*badge))
                       .font(Palette::caption2BoldFont)
                       .foregroundColor(selected ? Theme::accent : Color::white)
                       .padding(Edge::horizontal, 6)
                       .frame({.minWidth = 18, .minHeight = 18, .maxHeight = 18})
                       .background(Capsule().fill(selected ? ShapeStyle(Color::white) : ShapeStyle(Theme::danger)));
        spoken += ", " + unconfirmedUnlocksWords(*badge);
    } else if (count) {
        trailing = Text(std::to_string(*count))
                       .font(Palette::captionFont)
                       .foregroundColor(selected ? Color::white.opacity(0.8) : Theme::inkSoft);
        spoken += ", " + std::to_string(*count);
    }
    View icon = paneIcon(pane);
    if (selected) icon = icon.overlay(RoundedRectangle(5.5).strokeBorder(Color::white.opacity(0.9), 1));
    View label = HStack(
                     VAlign::center, 8,
                     {icon, Text(title).font(Theme::subheadFont).foregroundColor(selected ? Color::white : Theme::ink),
                      Spacer(4), trailing})
                     .padding(EdgeInsets{0, 7, 0, 6})
                     .frame({.height = 28})
                     .background(
                         RoundedRectangle(7).fill(selected ? ShapeStyle(Theme::accent) : ShapeStyle(Color::clear)));
    return Button(label,
                  [select, pane] {
                      if (select) select(pane);
                  })
        .buttonStyle(ButtonStyle::plain)
        .accessibilityLabel(spoken)
        .accessibilityAddTraits(selected ? std::uint32_t{traitSelected} : 0u);
}

}  // namespace

std::string paneTitle(MainPane pane) {
    switch (pane) {
        case MainPane::dashboard: return "Dashboard";
        case MainPane::unlocks: return "Unlocks";
        case MainPane::watched: return "Watched";
        case MainPane::devices: return "Devices";
        case MainPane::account: return "Account";
        case MainPane::settings: return "Settings";
    }
    return "";
}

std::string avatarInitial(const std::optional<std::string>& email) {
    if (!email) return "?";
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(*email);
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        const UChar32 c = s.char32At(i);
        if (!u_isalpha(c)) continue;
        icu::UnicodeString letter(c);
        letter.toUpper();
        std::string out;
        letter.toUTF8String(out);
        return out;
    }
    return "?";
}

View SidebarLayout::body() const {
    std::vector<View> rows;
    for (MainPane pane : allMainPanes) {
        const bool selected = pane == state.selected;
        // Set one by one: the conditional form reads as maybe-uninitialized to the optimising compiler.
        std::optional<int> badge;
        if (pane == MainPane::unlocks && state.unconfirmed >= 1) badge.emplace(state.unconfirmed);
        std::optional<int> count;
        if (pane == MainPane::watched)
            count = state.watchedCount;
        else if (pane == MainPane::devices)
            count = state.devicesCount;
        rows.push_back(sidebarRow(pane, selected, badge, count, actions.select).id(std::string(text(pane))));
    }
    return VStack(
               HAlign::leading, 0,
               {View(ViewSwitch{true,
                                [use = actions.useSimpleView](bool advanced) {
                                    if (!advanced && use) use();
                                }})
                    .padding(Edge::top, standalone ? 52 : 8)
                    .padding(Edge::bottom, 10),
                accountHeader(*this).padding(Edge::bottom, 8), VStack(HAlign::center, 2, std::move(rows)), Spacer(12),
                Text(state.version)
                    .font(Palette::caption2Font)
                    .foregroundColor(Theme::inkSoft.opacity(0.7))
                    .padding(EdgeInsets{4, 8, 0, 8})})
        .padding(Edge::horizontal, 10)
        .padding(Edge::bottom, 12)
        .frame({.width = 200, .alignment = Alignment::topLeading})
        .frame({.maxHeight = infinity, .alignment = Alignment::top})
        .background(standalone ? ShapeStyle(Palette::ground) : ShapeStyle(Color::clear));
}

}  // namespace vestagon
