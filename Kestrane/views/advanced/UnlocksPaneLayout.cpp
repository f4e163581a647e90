#include "Kestrane/views/advanced/UnlocksPaneLayout.h"

#include <unordered_map>

#include "Kestrane/capture/MapLink.h"
#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/design/EventWording.h"
#include "Kestrane/design/GroupRow.h"
#include "Kestrane/design/InsetGroup.h"
#include "Kestrane/design/SectionFoot.h"
#include "Kestrane/design/SignalDot.h"
#include "Kestrane/design/SmallButton.h"
#include "Kestrane/design/SmallPhoto.h"
#include "Kestrane/views/advanced/PhotoProblemNote.h"
#include "platform/ui/LazyStack.h"
#include "platform/ui/LiveImage.h"
#include "shared/JakartaWeight.h"
#include "shared/Palette.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

using Layout = UnlocksPaneLayout;

Font headingFont() { return customFont(JakartaWeight::semiBold, 11, TextStyle::caption2); }

View wrapping(const std::string& text, const Font& font, const Color& color) {
    return Text(text).font(font).foregroundColor(color).fixedSize(false, true);
}

/// A cell's photo: a photo still on its way is a live picture in SmallPhoto's frame, so that its arrival
/// lays the list out again rather than rendering it.
View cellPhoto(const UnlockEntry& entry) {
    if (!entry.imageArrivals) return SmallPhoto{entry.image ? entry.image() : std::nullopt, false, 64, 36, 5};
    return SmallPhoto{std::nullopt, false, 64, 36, 5, livePhoto(entry)};
}

/// One unlock of the list: its photo, its time and the note that matters most.
struct UnlockCell {
    UnlockEntry entry;
    bool selected = false;
    std::function<void()> select = nullptr;

    View body() const {
        std::optional<std::string> note = entry.opened;
        if (!note) note = wrongPinWords(static_cast<int>(entry.wrongPINs), static_cast<int>(entry.wrongAnswers));
        if (!note && entry.videos > 0) note = "With a video";
        if (!note) note = entry.problem;
        View label = HStack(
                         VAlign::center, 10,
                         {cellPhoto(entry),
                          VStack(HAlign::leading, 1,
                                 {Text(formatShortTime(entry.date))
                                      .font(Palette::subheadBoldFont)
                                      .foregroundColor(selected ? Color::white : Theme::ink),
                                  when(note.has_value(),
                                       [&] {
                                           return Text(*note)
                                               .font(Palette::caption2Font)
                                               .lineLimit(1)
                                               .foregroundColor(selected ? Color::white.opacity(0.8) : Theme::inkSoft);
                                       })}),
                          Spacer(0)})
                         .padding(8)
                         .background(Fill(ShapeStyle(selected ? Theme::accent : Color::clear))
                                         .clipShape(Shape{Shape::Kind::roundedRectangle, 8}));
        auto run = select;
        return Button(label,
                      [run] {
                          if (run) run();
                      })
            .buttonStyle(ButtonStyle::plain)
            .accessibilityLabel(entry.spokenSummary())
            .accessibilityAddTraits(selected ? std::uint32_t{traitSelected} : 0u);
    }
};

View column(const View& content, bool scrolls) {
    // A scroll view lends short content its whole height: the content keeps to the top.
    if (scrolls)
        return ScrollView(content.frame({.maxWidth = infinity, .alignment = Alignment::topLeading}), true, true);
    return content.fixedSize(false, true);
}

View header(const Layout& l) {
    auto deleteAll = l.actions.deleteAll;
    return HStack(VAlign::firstTextBaseline,
                  {Spacer(),
                   when(!l.state.entries.empty(),
                        [&] {
                            return Button(Text("Delete all").font(Palette::captionFont).foregroundColor(Theme::danger),
                                          [deleteAll] {
                                              if (deleteAll) deleteAll();
                                          })
                                .buttonStyle(ButtonStyle::plain);
                        })})
        .padding(Edge::horizontal, 16)
        .frame({.height = 44});
}

View groups(const Layout& l) {
    if (l.state.entries.empty())
        return VStack(HAlign::leading, 6,
                      {Text(Layout::emptyTitle).font(Palette::subheadBoldFont).foregroundColor(Theme::ink),
                       wrapping(Layout::emptyText, Palette::caption2Font, Theme::inkSoft)})
            .padding(Edge::horizontal, 16);
    // Looked up by id once: a scan per row made a list of a thousand unlocks cost a million comparisons.
    std::unordered_map<platform::UUID, const UnlockEntry*> byID;
    byID.reserve(l.state.entries.size());
    for (const auto& e : l.state.entries) byID.emplace(e.id, &e);
    std::vector<View> rows;
    for (const auto& group : l.state.groups) {
        std::vector<View> items{
            Text(group.title).font(headingFont()).foregroundColor(Theme::inkSoft).padding(EdgeInsets{8, 16, 4, 0})};
        for (const auto& id : group.ids) {
            auto entry = byID.find(id);
            if (entry == byID.end()) continue;
            auto select = l.actions.select;
            items.push_back(View(UnlockCell{*entry->second, l.state.selectedID == id,
                                            [select, id] {
                                                if (select) select(id);
                                            }})
                                .id(id.uuidString()));
        }
        rows.push_back(LazyVStack(HAlign::leading, 0, std::move(items)).id(std::to_string(group.id().since1970())));
    }
    // In the scrolling column only the rows near the visible part are built, and their photos read.
    return LazyVStack(HAlign::leading, 0, std::move(rows));
}

View noticesBlock(const Layout& l) {
    std::vector<std::string> ids;
    for (const auto& n : l.state.notices) ids.push_back(n.id);
    const std::vector<std::string> keys = rowKeys(ids);
    std::vector<View> rows;
    auto clear = l.actions.clearNotices;
    rows.push_back(HStack(VAlign::firstTextBaseline,
                          {Text("Your other devices").font(headingFont()).foregroundColor(Theme::inkSoft), Spacer(),
                           Button(Text("Clear").font(Palette::caption2Font).foregroundColor(Theme::inkSoft),
                                  [clear] {
                                      if (clear) clear();
                                  })
                               .buttonStyle(ButtonStyle::plain)})
                       .padding(Edge::horizontal, 8));
    for (std::size_t i = 0; i < l.state.notices.size(); ++i) {
        const DeviceNotice& n = l.state.notices[i];
        rows.push_back(
            VStack(HAlign::leading, 1,
                   {Text(n.deviceName).font(Palette::subheadBoldFont).foregroundColor(Theme::ink),
                    wrapping(n.wording, Palette::caption2Font, Theme::inkSoft),
                    Text(relativeDayAt(n.at, l.state.now)).font(Palette::caption2Font).foregroundColor(Theme::inkSoft)})
                .padding(8)
                .id(keys[i]));
    }
    rows.push_back(wrapping(Layout::noticesFoot, Palette::caption2Font, Theme::inkSoft).padding(Edge::horizontal, 8));
    return VStack(HAlign::leading, 4, std::move(rows)).padding(Edge::top, 20);
}

View factRow(const GroupItem& fact, const Layout::Detail& d, const View& clipButton) {
    View value = Text(fact.value.value_or("")).font(Theme::subheadFont).foregroundColor(Theme::inkSoft).lineLimit(1);
    View trailing = value;
    if (fact.id == "video") {
        trailing = clipButton;
    } else if (fact.id == "where" && d.event.location) {
        if (auto url = mapLink(d.event.location->lat, d.event.location->lon))
            trailing = HStack(VAlign::center, 10,
                              {value, Link("See it on a map", *url)
                                          .font(Palette::captionFont)
                                          .foregroundColor(Theme::accent)
                                          .tint(Theme::accent)});
    }
    return GroupRow{fact.symbol, fact.title, fact.sub, false, nullptr, trailing};
}

View photo(const Layout::Detail& d) {
    const auto& e = d.event;
    View ground =
        Fill(ShapeStyle(Theme::hairline)).aspectRatio(16.0 / 9.0, ContentMode::fit).frame({.maxWidth = infinity});
    const bool coming = e.photoComing && d.comingPhoto && d.photoArrivals;
    if (e.image || coming) {
        ground = ground
                     .overlay(coming ? LiveImage(d.comingPhoto, *d.photoArrivals, true).scaledToFill()
                                     : Image(*e.image).resizable().scaledToFill())
                     .overlay(
                         HStack(VAlign::center, 6,
                                {SignalDot{7, false, Theme::danger}, Text("Photo taken " + formatShortTime(e.date))
                                                                         .font(Palette::caption2BoldFont)
                                                                         .foregroundColor(Color::white)})
                             .padding(Edge::horizontal, 9)
                             .frame({.height = 22})
                             .background(
                                 Fill(ShapeStyle(Color::black.opacity(0.55))).clipShape(Shape{Shape::Kind::capsule, 0}))
                             .padding(10),
                         // The problem note lies along the bottom edge: the badge then moves to the top.
                         e.problem ? Alignment::topLeading : Alignment::bottomLeading);
    }
    if (e.problem)
        ground = ground.overlay(PhotoProblemNote{*e.problem, e.image.has_value() || coming, false}, Alignment::bottom);
    return ground.clipShape(Shape{Shape::Kind::roundedRectangle, 10});
}

View detailContent(const Layout& l, const Layout::Detail& d, const Binding<bool>& playing) {
    auto wasMe = l.actions.wasMe;
    auto openVault = l.actions.openVault;
    View bar = HStack(VAlign::center, 8,
                      {Spacer(),
                       when(d.canOpenVault,
                            [&] {
                                return View(SmallButton{"Open in web vault…", false, openVault});
                            }),
                       // The pane's action: where the focus goes after the proof when nothing else asked.
                       View(SmallButton{"That was me…", true, wasMe}).defaultFocus()})
                   .padding(Edge::horizontal, 20)
                   .frame({.height = 44});
    const View clip = l.clip;
    View clipButton =
        Button(
            ZStack({Fill(ShapeStyle(Theme::hairline)).clipShape(Shape{Shape::Kind::roundedRectangle, 6}).frame(96, 54),
                    SystemImage("play.fill")
                        .font(Font::system(11, FontWeight::semibold))
                        .foregroundColor(Color::white)
                        .frame(24, 24)
                        .background(
                            Fill(ShapeStyle(Color::black.opacity(0.55))).clipShape(Shape{Shape::Kind::circle, 0}))}),
            [playing] { playing.set(true); })
            .buttonStyle(ButtonStyle::plain)
            // On the button itself: a label on its padding names no control.
            .accessibilityLabel(d.event.isOpening ? EventDetailLayout::openingClipLabel
                                                  : EventDetailLayout::unlockClipLabel)
            .padding(Edge::vertical, 6)
            .popover(playing, [clip] { return clip.frame(480, 270); });
    const std::string headline = d.headline ? *d.headline : d.event.opened ? *d.event.opened : unlockHeadline(false);
    std::vector<GroupItem> facts = detailFacts(d);
    View body = VStack(HAlign::leading, 12,
                       {photo(d),
                        VStack(HAlign::leading, 2,
                               {wrapping(headline, Palette::title3Font, Theme::ink),
                                Text(formatDate(d.event.date, "yMMMMEEEEdjmm"))
                                    .font(Theme::subheadFont)
                                    .foregroundColor(Theme::inkSoft)}),
                        InsetGroup<GroupItem>{
                            facts, 38, [d, clipButton](const GroupItem& f) { return factRow(f, d, clipButton); }},
                        SectionFoot{wasMeExplanation(d.hasPhoto || d.event.image.has_value(), d.event.showsClip)}})
                    .padding(EdgeInsets{0, 20, 20, 20});
    return VStack(HAlign::leading, 0, {bar, body});
}

}  // namespace

std::vector<GroupItem> detailFacts(const UnlocksPaneLayout::Detail& d) {
    const EventDetailLayout::State& e = d.event;
    std::vector<GroupItem> facts;
    if (e.showsClip)
        facts.push_back({.id = "video",
                         .symbol = "video",
                         .title = "5-second video",
                         .sub = d.clipHasSound ? "Recorded after the photo, with sound" : "Recorded after the photo",
                         .value = ""});
    if (d.openedName)
        facts.push_back({.id = "opened",
                         .symbol = "doc.text",
                         .title = d.thenOpened ? "Then opened" : "Opened",
                         .sub = e.openedTimes,
                         .value = d.openedName});
    if (e.alsoOpened)
        facts.push_back({.id = "also", .symbol = "doc.text", .title = "Also opened", .value = e.alsoOpened});
    if (e.location)
        facts.push_back({.id = "where",
                         .symbol = "mappin",
                         .title = "Where",
                         .value = e.location->place ? "Near " + *e.location->place : "Location attached"});
    if (d.wrongTries)
        facts.push_back(
            {.id = "tries", .symbol = "exclamationmark.lock", .title = "Wrong tries", .value = d.wrongTries});
    if (d.emailLine)
        facts.push_back({.id = "email", .symbol = "envelope", .title = "Email alert", .value = d.emailLine});
    if (d.vaultState) facts.push_back({.id = "vault", .symbol = "lock", .title = "Web vault", .value = d.vaultState});
    return facts;
}

}  // namespace vestagon

namespace vestagon {

namespace {

constexpr StateKey<bool> kPlaying{"playing"};

}  // namespace

View UnlocksPaneLayout::body(ViewContext& ctx) const {
    Binding<bool> playing = ctx.state(kPlaying, false);
    std::vector<View> list{header(*this), groups(*this)};
    if (!state.notices.empty()) list.push_back(noticesBlock(*this));
    View listColumn = column(VStack(HAlign::leading, 0, std::move(list))
                                 .padding(EdgeInsets{0, 8, 12, 8})
                                 .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
                             state.scrolls)
                          .frame({.width = 240})
                          .frame({.maxHeight = infinity, .alignment = Alignment::top});

    std::vector<View> detail;
    if (!state.detail) {
        detail.push_back(Text(placeholder)
                             .font(Theme::subheadFont)
                             .foregroundColor(Theme::inkSoft)
                             .frame({.maxWidth = infinity})
                             .padding(Edge::top, 120));
    } else {
        detail.push_back(VStack(HAlign::leading, 0, {detailContent(*this, *state.detail, playing)})
                             .onChange<std::optional<platform::UUID>>(
                                 state.selectedID, [playing](const auto&, const auto&) { playing.set(false); }));
    }
    if (state.log)
        detail.push_back(VStack(HAlign::leading, 8,
                                {Text("UNLOCK LOG").font(headingFont()).foregroundColor(Theme::inkSoft),
                                 UnlockLogLayout{*state.log, actions.log}, SectionFoot{logFoot}})
                             .padding(EdgeInsets{8, 20, 20, 20}));
    View detailColumn = column(VStack(HAlign::leading, 0, std::move(detail)), state.scrolls)
                            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top});

    return HStack(VAlign::top, 0, {listColumn, Fill(ShapeStyle(Theme::cardEdge)).frame({.width = 1}), detailColumn});
}

}  // namespace vestagon
