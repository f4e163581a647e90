#include "Kestrane/views/advanced/DashboardLayout.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/EventWording.h"
#include "Kestrane/design/GroupRow.h"
#include "Kestrane/design/InsetGroup.h"
#include "Kestrane/design/SectionFoot.h"
#include "Kestrane/design/SectionHead.h"
#include "Kestrane/design/SignalDot.h"
#include "Kestrane/design/SmallButton.h"
#include "Kestrane/design/SmallPhoto.h"
#include "Kestrane/design/StateWord.h"
#include "Kestrane/design/StatusGlyph.h"
#include "Kestrane/design/ValueText.h"
#include "Kestrane/views/advanced/PaneParts.h"
#include "Kestrane/views/advanced/UnlockEntry.h"
#include "shared/Palette.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

using Action = std::function<void()>;

View wrapping(const std::string& text, const Font& font, const Color& color) {
    return Text(text).font(font).foregroundColor(color).fixedSize(false, true);
}

View header(const DashboardLayout& layout) {
    const auto& s = layout.state;
    View button = s.armed ? View(SmallButton{"Turn Vestagon off…", false, calling(layout.actions.turnOff)})
                          : View(SmallButton{"Turn on Vestagon", true, calling(layout.actions.turnOn)});
    return HStack(VAlign::center, 14,
                  {StatusGlyph{s.armed, s.armed && s.blind},
                   VStack(HAlign::leading, 2,
                          {Text(s.armed ? "Vestagon is on." : "Vestagon is off.")
                               .font(Palette::titleFont)
                               .tracking(-0.2)
                               .foregroundColor(Theme::ink),
                           wrapping(dashboardExplanation(s), Theme::subheadFont, Theme::inkSoft)}),
                   Spacer(12), button})
        .padding(EdgeInsets{10, 2, 4, 2});
}

View unconfirmedCard(const DashboardLayout::Unconfirmed& card, const DashboardLayout::Actions& actions) {
    std::vector<View> lines;
    lines.push_back(HStack(VAlign::center, 7,
                           {SignalDot{8, false, Theme::danger},
                            Text(card.headline).font(Palette::subheadBoldFont).foregroundColor(Theme::ink)}));
    for (std::size_t i = 0; i < card.lines.size(); ++i)
        lines.push_back(wrapping(card.lines[i], Palette::captionFont, Theme::inkSoft).id("line-" + std::to_string(i)));
    return HStack(VAlign::center, 14,
                  {SmallPhoto{card.image, card.photosLocked, 112, 63, 6}, VStack(HAlign::leading, 2, std::move(lines)),
                   Spacer(8), SmallButton{"That was me…", true, calling(actions.thatWasMe)}})
        .padding(12)
        .background(groupBackground())
        .clipShape(Shape{Shape::Kind::roundedRectangle, 10});
}

View unconfirmedSection(const DashboardLayout& layout) {
    const auto& card = layout.state.unconfirmed;
    if (!card)
        return paneSection(SectionHead{"Unconfirmed unlocks"}, plainCard("No unconfirmed unlocks."),
                           "Unlocks nobody confirms while Vestagon is on appear here.");
    std::string title = card->count == 1 ? (card->attemptOnly ? "Wrong PIN or answer" : "Unconfirmed unlock")
                                         : "Unconfirmed unlocks";
    std::string link = card->count == 1 ? "Show in Unlocks" : "Show all " + std::to_string(card->count) + " in Unlocks";
    return paneSection(SectionHead{title, link, calling(layout.actions.showUnlocks)},
                       unconfirmedCard(*card, layout.actions),
                       "An unlock stays here until you confirm it was you. Confirming deletes its photo and video from "
                       "this computer, and from your web vault if that is on.");
}

View readinessSection(const DashboardLayout& layout) {
    auto run = layout.actions.readiness;
    InsetGroup<DashboardLayout::Readiness> group{
        layout.state.readiness, 38, [run](const DashboardLayout::Readiness& row) {
            View trailing = HStack(VAlign::center, 10,
                                   {StateWord{row.state, row.tone}, when(row.button.has_value(), [&] {
                                        return View(SmallButton{*row.button, false, [run, id = row.id] {
                                                                    if (run) run(id);
                                                                }});
                                    })});
            return View(GroupRow{.symbol = row.symbol, .title = row.title, .trailing = trailing});
        }};
    const auto& s = layout.state;
    return paneSection(SectionHead{"Is Vestagon ready?"}, group,
                       readinessFootnote(s.readiness, s.armed ? s.blind : std::nullopt));
}

View itemGroup(std::vector<GroupItem> items, const std::function<Action(const std::string&)>& actionFor,
               bool chevrons) {
    return InsetGroup<GroupItem>{std::move(items), 38, [actionFor, chevrons](const GroupItem& item) {
                                     Action action = (chevrons || item.opens) ? actionFor(item.id) : nullptr;
                                     return View(GroupRow{.symbol = item.symbol,
                                                          .title = item.title,
                                                          .chevron = chevrons || item.opens,
                                                          .action = action,
                                                          .trailing = ValueText{item.value.value_or("")}});
                                 }};
}

View watchedSection(const DashboardLayout& layout) {
    const auto& s = layout.state;
    std::vector<GroupItem> items{{.id = "list",
                                  .symbol = "folder",
                                  .title = "Watched files and apps",
                                  .value = s.watched.value_or("Nothing watched yet"),
                                  .opens = true}};
    if (s.lastOpened)
        items.push_back({.id = "last", .symbol = "doc.text", .title = "Last opened", .value = *s.lastOpened});
    auto open = layout.actions.openWatched;
    return paneSection(SectionHead{"Watched"},
                       itemGroup(
                           std::move(items), [open](const std::string&) { return calling(open); }, false),
                       watchedFootnote(s.watchedNames, s.armed));
}

View alertsSection(const DashboardLayout& layout) {
    const auto& s = layout.state;
    const std::string alerts = (s.alerts == "On" && s.email) ? "On, to " + *s.email : s.alerts;
    std::vector<GroupItem> items{{.id = "alerts", .symbol = "envelope", .title = "Email alerts", .value = alerts},
                                 {.id = "vault", .symbol = "lock", .title = "Web vault", .value = s.vault}};
    if (s.capture)
        items.push_back({.id = "capture", .symbol = "video", .title = "Video and location", .value = *s.capture});
    if (s.silenced)
        items.push_back(
            {.id = "silenced", .symbol = "bell.slash", .title = "If Vestagon is silenced", .value = *s.silenced});
    const auto& a = layout.actions;
    auto actionFor = [a](const std::string& id) -> Action {
        if (id == "alerts") return calling(a.openAlerts);
        if (id == "vault") return calling(a.openVault);
        if (id == "capture") return calling(a.openCapture);
        if (id == "silenced") return calling(a.openSilenced);
        return [] {};
    };
    return paneSection(
        SectionHead{"Alerts and copies"}, itemGroup(std::move(items), actionFor, true),
        "With alerts on, Vestagon emails you about an unlock you don't confirm as yours, a wrong Vestagon "
        "PIN or answer, or its camera access being switched off while it's on.");
}

/// A shown notice row: the notice and its row key.
struct NoticeItem {
    std::string id;
    DeviceNotice notice;
};

View devicesSection(const DashboardLayout& layout) {
    const auto& s = layout.state;
    if (s.notices.empty())
        return paneSection(SectionHead{"Your other devices"},
                           plainCard("Your other devices signed in with the same email get a notice when this computer "
                                     "reports "
                                     "an unlock."),
                           std::nullopt);
    std::vector<std::string> ids;
    for (const auto& n : s.notices) ids.push_back(n.id);
    const std::vector<std::string> keys = rowKeys(ids);
    std::vector<NoticeItem> shown;
    for (std::size_t i = 0; i < s.notices.size() && i < 3; ++i) shown.push_back({keys[i], s.notices[i]});
    auto open = layout.actions.openDevices;
    const platform::Date now = s.now;
    InsetGroup<NoticeItem> group{std::move(shown), 38, [open, now](const NoticeItem& item) {
                                     return View(GroupRow{.symbol = "iphone",
                                                          .title = item.notice.deviceName,
                                                          .sub = item.notice.wording,
                                                          .chevron = true,
                                                          .action = calling(open),
                                                          .trailing = ValueText{relativeDayAt(item.notice.at, now)}});
                                 }};
    return paneSection(SectionHead{"Your other devices", "Clear", calling(layout.actions.clearNotices)}, group,
                       "What your other devices reported. Any photos or videos they took are in your email alerts and "
                       "your web vault, if those are on.");
}

}  // namespace

std::string dashboardExplanation(const DashboardLayout::State& s) {
    std::string text;
    if (!s.armed)
        text = "Turn it on, then lock your computer. If anyone unlocks it while you're away, you'll see who.";
    else if (s.blind && !s.since)
        text = "Until it can, nobody who unlocks is photographed.";
    else if (!s.since)
        text = std::string("Lock your computer and step away. Anyone who unlocks it is ") +
               (s.recordsVideo ? "photographed and filmed" : "photographed") + " with this computer's camera.";
    else
        text = "Since " + relativeDay(*s.since, s.now) + (s.turnedOn ? ", " + *s.turnedOn : "") + ".";
    if (s.lastCheckIn) text += " Last check-in " + agoWords(*s.lastCheckIn, s.now) + ".";
    if (s.armed && s.blind) text = "But it can't see unlocks: " + *s.blind + ". " + text;
    return text;
}

std::string readinessFootnote(const std::vector<DashboardLayout::Readiness>& rows,
                              const std::optional<std::string>& blind) {
    int attention = blind ? 1 : 0;
    for (const auto& r : rows)
        if (r.tone == ReadinessTone::attention) ++attention;
    std::string text = attentionWords(attention);
    if (blind) text += " Vestagon can't see unlocks: " + *blind + ".";
    for (const auto& r : rows)
        if (r.tone == ReadinessTone::attention && r.note) text += " " + *r.note;
    for (const auto& r : rows) {
        if (r.id != "updates") continue;
        if (r.tone == ReadinessTone::neutral && r.note) text += " " + *r.note;
        break;
    }
    return text;
}

View DashboardLayout::body() const {
    return VStack(HAlign::leading, 18,
                  {header(*this), unconfirmedSection(*this), readinessSection(*this).id("readiness"),
                   when(state.showsWatched, [&] { return watchedSection(*this); }), alertsSection(*this),
                   devicesSection(*this)})
        .padding(EdgeInsets{8, 20, 20, 20})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

}  // namespace vestagon
