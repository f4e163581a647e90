// The frame, the family switch, the status block, the wording and the small and medium families.
#include "KestraneWidgets/StatusLayout.h"

#include "KestraneWidgets/Localized.h"
#include "KestraneWidgets/WidgetButton.h"
#include "KestraneWidgets/WidgetLockup.h"
#include "shared/ShortDateTime.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

using namespace platform::ui;
using platform::widgets::WidgetFamily;
using platform::widgets::widgetAccentable;

namespace vestagon {

const std::string& StatusLayout::openLink() {
    static const std::string link = "vestagon://open";
    return link;
}
const std::string& StatusLayout::turnOnLink() {
    static const std::string link = "vestagon://turn-on";
    return link;
}
const std::string& StatusLayout::turnOffLink() {
    static const std::string link = "vestagon://turn-off";
    return link;
}

View StatusLayout::body(ViewContext& ctx) const {
    StatusLayout drawn = *this;
    drawn.renderingMode = ctx.environment().get<platform::widgets::WidgetRenderingModeKey>();
    return drawn.content().frame(
        FrameSpec{.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
}

View StatusLayout::content() const {
    switch (family) {
        case WidgetFamily::systemMedium:
            return platform::widgets::widgetURL(HStack(VAlign::top, 16, {medium()}), openLink());
        case WidgetFamily::systemLarge:
            return platform::widgets::widgetURL(VStack(HAlign::leading, 16, {large()}), openLink());
        case WidgetFamily::systemExtraLarge:
            return platform::widgets::widgetURL(HStack(VAlign::top, 24, {extraLarge()}), openLink());
        default: return platform::widgets::widgetURL(ViewThatFits(small()), status.isOn ? openLink() : turnOnLink());
    }
}

View StatusLayout::statusBlock(bool showsLine, NoteStyle note) const {
    View title = Text(localized(status.isOn ? "On" : "Off"))
                     .font(customFont(JakartaWeight::extraBold, 30, TextStyle::title))
                     .tracking(-0.6)
                     .lineLimit(1)
                     .minimumScaleFactor(0.8)
                     .foregroundColor(status.isOn ? tone(Theme::accent, Color::primary)
                                                  : tone(Theme::ink, Color::primary));
    View second;
    if (status.isOn && status.since && showsLine) {
        std::string when = dayRelation(*status.since, now) == DayRelation::sameDay ? formatShortTime(*status.since)
                                                                                   : dayWords(*status.since);
        second = Text(localized("since ", when))
                     .font(Theme::captionFont)
                     .lineLimit(1)
                     .minimumScaleFactor(0.85)
                     .foregroundColor(tone(Theme::inkSoft, Color::secondary));
    } else if (!status.isOn && family == WidgetFamily::systemSmall && showsLine) {
        second = Text(localized("Click to turn on"))
                     .font(Theme::captionFont)
                     .lineLimit(std::nullopt)
                     .foregroundColor(tone(Theme::inkSoft, Color::secondary));
    }
    auto words = unconfirmedWords();
    bool countLine = words && family != WidgetFamily::systemExtraLarge &&
                     !(family == WidgetFamily::systemMedium && status.isOn);
    return Group({widgetAccentable(title, status.isOn), second,
                  when(note != NoteStyle::none, [&] { return photographedNote(note); }), when(countLine, [&] {
                      return widgetAccentable(Text(*words)
                                                  .font(Theme::captionBoldFont)
                                                  .foregroundColor(tone(Theme::danger, Color::primary))
                                                  .fixedSize(false, true),
                                              true);
                  })});
}

std::optional<std::string> StatusLayout::unconfirmedWords() const {
    if (status.othersCount == 0) return std::nullopt;
    return unconfirmedUnlocksWords(status.othersCount);
}

std::string StatusLayout::dayWords(platform::Date date) const {
    switch (dayRelation(date, now)) {
        case DayRelation::sameDay: return "today, " + formatShortTime(date);
        case DayRelation::dayBefore: return "yesterday, " + formatShortTime(date);
        case DayRelation::other: break;
    }
    return shortDateTime(date);
}

namespace {

// The lockup, a flexible gap of at least 8 and the status block: the shape of every small and medium variant.
View variant(const StatusLayout& layout, bool showsLine, NoteStyle note) {
    return VStack(HAlign::leading, 0,
                  {WidgetLockup{}, Spacer(8), VStack(HAlign::leading, 4, {layout.statusBlock(showsLine, note)})});
}

}  // namespace

std::vector<View> StatusLayout::small() const {
    return {variant(*this, true, NoteStyle::full), variant(*this, true, NoteStyle::short_),
            variant(*this, false, NoteStyle::short_)};
}

View StatusLayout::medium() const { return Group({ViewThatFits(mediumLeading()), mediumTrailing()}); }

std::vector<View> StatusLayout::mediumLeading() const {
    NoteStyle note = status.isOn ? NoteStyle::full : NoteStyle::none;
    return {variant(*this, true, note), variant(*this, false, note)};
}

View StatusLayout::mediumTrailing() const {
    return (status.isOn ? onActions() : offActions()).frame(FrameSpec{.width = 128, .alignment = Alignment::leading});
}

View StatusLayout::onActions() const {
    return VStack(HAlign::leading, 4,
                  {Spacer(0), VStack(HAlign::leading, 4, {countHeading()}),
                   when(!status.recent.empty(),
                        [&] {
                            // The column is narrow: a day and time too long for it goes on to a second line.
                            return Text(localized("last ", dayWords(status.recent.front())))
                                .font(Theme::captionBoldFont)
                                .lineLimit(2)
                                .fixedSize(false, true)
                                .foregroundColor(tone(Theme::ink, Color::primary));
                        }),
                   View(WidgetButton{"Turn off", false, turnOffLink()}).padding(Edge::top, 6)});
}

View StatusLayout::offActions() const {
    return VStack(HAlign::center, 8,
                  {WidgetButton{"Turn on", true, turnOnLink()}, WidgetButton{"Open", false, openLink()}});
}

}  // namespace vestagon
