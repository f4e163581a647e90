// The large and extra-large families and their pieces: the unlock list, the sentence, the count heading
// and the guard buttons.
#include <algorithm>

#include "KestraneWidgets/Localized.h"
#include "KestraneWidgets/StatusLayout.h"
#include "KestraneWidgets/WidgetButton.h"
#include "KestraneWidgets/WidgetLockup.h"
#include "shared/Theme.h"

using namespace platform::ui;
using platform::widgets::widgetAccentable;

namespace vestagon {

View StatusLayout::header(NoteStyle note) const {
    return VStack(HAlign::leading, 0,
                  {WidgetLockup{}, EmptyView().frame(FrameSpec{.height = 8}),
                   VStack(HAlign::leading, 4, {statusBlock(true, note)})});
}

View StatusLayout::divider(bool vertical) const {
    View line = Rectangle().fill(tone(Theme::cardEdge, Color::primary.opacity(0.25)));
    return vertical ? line.frame(FrameSpec{.width = 1}) : line.frame(FrameSpec{.height = 1});
}

View StatusLayout::large() const {
    return Group({header(NoteStyle::none), divider(false), recentList(4), Spacer(0), largeFooter()});
}

View StatusLayout::largeFooter() const {
    return VStack(HAlign::leading, 12,
                  {when(status.isOn, [&] { return photographedNote(NoteStyle::full); }),
                   HStack(VAlign::center, 8, {guardButtons()})});
}

View StatusLayout::extraLarge() const { return Group({extraLargeLeading(), divider(true), extraLargeTrailing()}); }

View StatusLayout::extraLargeLeading() const {
    return VStack(HAlign::leading, 0,
                  {header(status.isOn ? NoteStyle::full : NoteStyle::none), Spacer(16),
                   HStack(VAlign::center, 8, {guardButtons()})})
        .frame(FrameSpec{.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
}

View StatusLayout::extraLargeTrailing() const {
    bool any = !status.recent.empty();
    return VStack(HAlign::leading, 16,
                  {VStack(HAlign::leading, 4, {countHeading()}), when(any, [&] { return divider(false); }),
                   when(any, [&] { return recentList(8); }), Spacer(0)})
        .frame(FrameSpec{.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
}

View StatusLayout::recentList(int limit) const {
    if (status.recent.empty())
        return Text(localized("No unlocks by anyone else."))
            .font(Theme::subheadFont)
            .foregroundColor(tone(Theme::inkSoft, Color::secondary));
    return VStack(HAlign::leading, 8, {recentRows(limit)});
}

View StatusLayout::recentRows(int limit) const {
    std::size_t shown = std::min(status.recent.size(), static_cast<std::size_t>(std::max(limit, 0)));
    std::vector<View> rows;
    for (std::size_t i = 0; i < shown; ++i) rows.push_back(unlockRow(status.recent[i]).id("row-" + std::to_string(i)));
    // What the program holds beyond the rows shown; a count below the rows (never published) shows nothing.
    long long more = static_cast<long long>(status.othersCount) - static_cast<long long>(shown);
    rows.push_back(when(more > 0, [&] {
        return Text(localized("and ", std::to_string(more) + " more in the app"))
            .font(Theme::captionFont)
            .foregroundColor(tone(Theme::inkSoft, Color::secondary));
    }));
    return Group(std::move(rows));
}

View StatusLayout::unlockRow(platform::Date date) const {
    return HStack(VAlign::center, 8,
                  {widgetAccentable(Circle().fill(tone(Theme::danger, Color::primary)).frame(7, 7), true),
                   Text(dayWords(date))
                       .font(customFont(JakartaWeight::semiBold, 14, TextStyle::subheadline))
                       .lineLimit(1)
                       .foregroundColor(tone(Theme::ink, Color::primary))});
}

View StatusLayout::photographedNote(NoteStyle style) const {
    std::string text = style == NoteStyle::full
                           ? (video ? "Anyone who unlocks this computer is photographed and filmed."
                                    : "Anyone who unlocks this computer is photographed.")
                           : (video ? "Unlocks are photographed and filmed." : "Unlocks are photographed.");
    return Text(text)
        .font(Theme::captionFont)
        .foregroundColor(tone(Theme::inkSoft, Color::secondary))
        .fixedSize(false, true);
}

View StatusLayout::countHeading() const {
    int count = status.othersCount;
    View number = Text(std::to_string(count))
                      .font(customFont(JakartaWeight::extraBold, 30, TextStyle::title))
                      .lineLimit(1)
                      .minimumScaleFactor(0.8)
                      .foregroundColor(count > 0 ? tone(Theme::danger, Color::primary)
                                                 : tone(Theme::ink, Color::primary));
    View label = Text(count == 1 ? "unconfirmed unlock" : "unconfirmed unlocks")
                     .font(Theme::captionFont)
                     .foregroundColor(tone(Theme::inkSoft, Color::secondary))
                     .fixedSize(false, true);
    return Group({widgetAccentable(number, count > 0), label});
}

View StatusLayout::guardButtons() const {
    View first = status.isOn ? View(WidgetButton{"Turn off", false, turnOffLink()})
                             : View(WidgetButton{"Turn on", true, turnOnLink()});
    return Group({first, WidgetButton{"Open", false, openLink()}});
}

}  // namespace vestagon
