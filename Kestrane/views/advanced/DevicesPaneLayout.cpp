#include "Kestrane/views/advanced/DevicesPaneLayout.h"

#include "Kestrane/design/EventWording.h"
#include "Kestrane/design/GroupItem.h"
#include "Kestrane/design/GroupRow.h"
#include "Kestrane/design/InsetGroup.h"
#include "Kestrane/design/SectionFoot.h"
#include "Kestrane/design/SectionHead.h"
#include "Kestrane/design/SmallButton.h"
#include "Kestrane/design/ValueText.h"
#include "Kestrane/views/advanced/PaneParts.h"
#include "Kestrane/views/advanced/UnlockEntry.h"

namespace vestagon {

using namespace platform::ui;

namespace {

using Action = std::function<void()>;

/// A group of items; an item that opens gets a chevron and `open`, the others neither.
View itemGroup(std::vector<GroupItem> items, const Action& open) {
    return InsetGroup<GroupItem>{std::move(items), 38, [open](const GroupItem& item) {
                                     return View(GroupRow{.symbol = item.symbol,
                                                          .title = item.title,
                                                          .chevron = item.opens,
                                                          .action = item.opens ? calling(open) : nullptr,
                                                          .trailing = ValueText{item.value.value_or("")}});
                                 }};
}

View thisComputerSection(const DevicesPaneLayout::State& s) {
    std::vector<GroupItem> items{
        {.id = "name", .symbol = "laptopcomputer", .title = "Name", .value = s.computerName},
        {.id = "version", .symbol = "info.circle", .title = "Version", .value = s.version},
        {.id = "status", .symbol = "power", .title = "Status", .value = s.armed ? "On" : "Off"}};
    if (s.lastCheckIn)
        items.push_back({.id = "checkin",
                         .symbol = "dot.radiowaves.left.and.right",
                         .title = "Service check-in",
                         .value = agoWords(*s.lastCheckIn, s.now)});
    return paneSection(SectionHead{"This computer", std::nullopt, [] {}}, itemGroup(std::move(items), nullptr),
                       std::nullopt);
}

View accountSection(const DevicesPaneLayout& layout) {
    const auto& s = layout.state;
    std::vector<GroupItem> items{{.id = "account",
                                  .symbol = "person.crop.circle",
                                  .title = "Account",
                                  .value = s.email ? "Signed in as " + *s.email : "Not signed in",
                                  .opens = true}};
    if (s.phoneTurnOnSoon)
        items.push_back(
            {.id = "iphone", .symbol = "iphone", .title = "Turn Vestagon on from your iPhone", .value = "Coming soon"});
    std::optional<std::string> foot;
    if (s.email)
        foot = "Your other devices signed in with the same email get a notice when this computer reports an unlock.";
    return paneSection(SectionHead{"Account", std::nullopt, [] {}},
                       itemGroup(std::move(items), layout.actions.openAccount), foot);
}

/// A shown notice: the notice and its row key (two equal notices stay two rows).
struct NoticeItem {
    std::string id;
    DeviceNotice notice;
};

View reportedSection(const DevicesPaneLayout& layout) {
    const auto& s = layout.state;
    const std::optional<std::string> link = s.notices.empty() ? std::nullopt : std::optional<std::string>("Clear");
    View head = SectionHead{"What your other devices reported", link, calling(layout.actions.clearNotices)};
    if (s.notices.empty()) return paneSection(head, plainCard(DevicesPaneLayout::nothingReported), std::nullopt);
    std::vector<std::string> ids;
    for (const auto& n : s.notices) ids.push_back(n.id);
    const std::vector<std::string> keys = rowKeys(ids);
    std::vector<NoticeItem> shown;
    for (std::size_t i = 0; i < s.notices.size(); ++i) shown.push_back({keys[i], s.notices[i]});
    const platform::Date now = s.now;
    InsetGroup<NoticeItem> group{std::move(shown), 38, [now](const NoticeItem& item) {
                                     return View(GroupRow{.symbol = "iphone",
                                                          .title = item.notice.deviceName,
                                                          .sub = item.notice.wording,
                                                          .trailing = ValueText{relativeDayAt(item.notice.at, now)}});
                                 }};
    return VStack(HAlign::leading, 0,
                  {head, group,
                   SectionFoot{"What your other devices reported. Any photos or videos they took are in your email "
                               "alerts and your web vault, if those are on."},
                   View(SmallButton{DevicesPaneLayout::vaultButton, false, calling(layout.actions.openVault)})
                       .padding(Edge::top, 8)});
}

}  // namespace

View DevicesPaneLayout::body() const {
    return VStack(HAlign::leading, 18, {thisComputerSection(state), accountSection(*this), reportedSection(*this)})
        .padding(EdgeInsets{14, 20, 20, 20})
        // Full width; at the top of a scroll view taller than the pane.
        .frame({.maxWidth = infinity, .alignment = Alignment::topLeading});
}

}  // namespace vestagon
