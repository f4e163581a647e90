#include "tools/gallery/HistoryScreens.h"

#include "Kestrane/views/advanced/EventDetailLayout.h"
#include "Kestrane/views/advanced/EventDetailView.h"
#include "Kestrane/views/advanced/HistoryView.h"
#include "Kestrane/views/advanced/UnlockRecords.h"
#include "Kestrane/views/advanced/UnlocksList.h"
#include "Kestrane/views/advanced/UnlocksPane.h"
#include "Kestrane/views/advanced/UnlocksPaneLayout.h"
#include "Kestrane/views/owner/FingerprintStep.h"
#include "shared/Theme.h"
#include "tools/gallery/AdvancedScreens.h"

using namespace platform::ui;
using namespace vestagon;

namespace {

// 2026-06-01 16:00 UTC.
const platform::Date noon = platform::Date::fromSince1970(1780329600);
const char* methods = "the fingerprint reader, or your Vestagon PIN";
// The Unlocks pane's column beside the sidebar.
constexpr double paneWidth = 700;
constexpr double paneHeight = 640;

std::vector<UnlockEvent> kept() {
    UnlockEvent opened;
    opened.id = platform::UUID::parse("6F1D4C2A-0000-4000-8000-000000000001").value_or(platform::UUID::random());
    opened.date = noon.adding(-1800);
    opened.photoFiles = {"a.jpg"};
    opened.photoProblem = UnlockEvent::PhotoProblem::dark;
    opened.trigger = UnlockEvent::Trigger{"watched-file", "Tax.pdf"};
    opened.openingClips = {"a.mov"};
    opened.location = UnlockLocation{38.7, -9.1, 20, "Lisbon"};
    opened.alert = UnlockEvent::AlertState::sent;
    opened.vault = UnlockEvent::VaultState::saved;
    UnlockEvent unlocked;
    unlocked.id = platform::UUID::parse("6F1D4C2A-0000-4000-8000-000000000002").value_or(platform::UUID::random());
    unlocked.date = noon.adding(-7200);
    unlocked.photoFiles = {"b.jpg"};
    unlocked.wrongPINs = 2;
    UnlockEvent denied;
    denied.id = platform::UUID::parse("6F1D4C2A-0000-4000-8000-000000000003").value_or(platform::UUID::random());
    denied.date = noon.adding(-90000);
    denied.photoProblem = UnlockEvent::PhotoProblem::cameraDenied;
    return {opened, unlocked, denied};
}

std::optional<Bitmap> standIn(const std::string& name) { return gallery::photo(640, 360, name == "a.jpg"); }

/// The proof screen's first step, as the owner-proof view shows it where Touch ID is set up.
View proofStep(const std::vector<UnlockEvent>& events) {
    return View(FingerprintStep{"See who unlocked your computer", historyProofDetail(events, methods),
                                "Use the "
                                "fingerprint reader",
                                "Use your PIN and answer", "the fingerprint reader", false, [] {}, [] {}, [] {}})
        .frame({.width = 420});
}

UnlocksPaneLayout::State paneState(bool withUnlocks) {
    UnlocksPaneLayout::State s;
    s.now = noon;
    s.log = UnlockLogLayout::State{{}, false, true};
    if (!withUnlocks) return s;
    const auto events = kept();
    s.entries = unlockEntries(events, [](const std::string& name) { return gallery::photo(128, 72, name == "a.jpg"); });
    s.groups = dayGroups(s.entries, noon);
    s.selectedID = events[0].id;
    s.detail = unlockDetail(events[0], {.photo = standIn, .email = "ann@example.com", .hasPlayer = true});
    s.notices = {{"a", "Ann's iPhone", "Someone unlocked your computer.", noon.adding(-600)}};
    s.log = UnlockLogLayout::State{{{events[0].id, "today at 11:30 AM", "Not confirmed", true},
                                    {events[1].id, "yesterday at 9:02 PM", "You", false}},
                                   false,
                                   true};
    return s;
}

/// What the clip's player shows before it is started: the first frame under the play control.
View clipStandIn() {
    return ZStack({Image(gallery::photo(480, 270, true)).resizable().scaledToFill(),
                   SystemImage("play.fill").font(Font::system(22, FontWeight::semibold)).foregroundColor(Color::white)})
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .clipShape(Shape{Shape::Kind::rectangle, 0});
}

View pane(UnlocksPaneLayout::State state) {
    return View(UnlocksPaneLayout{std::move(state), {}, clipStandIn()})
        .frame(paneWidth, paneHeight)
        .background(Fill(Theme::ground));
}

View historyFrame(View content) {
    return content.frame(HistoryView::width, HistoryView::height).background(Fill(Theme::ground));
}

View historyList(bool withUnlocks) {
    const auto events = withUnlocks ? kept() : std::vector<UnlockEvent>{};
    std::vector<DeviceNotice> notices;
    if (withUnlocks) notices = {{"a", "Ann's iPhone", "Someone unlocked your computer.", noon.adding(-600)}};
    View list = withUnlocks
                    ? ScrollView(View(UnlocksList{unlockEntries(events,
                                                                [](const std::string& name) {
                                                                    return gallery::photo(400, 380, name == "a.jpg");
                                                                }),
                                                  notices,
                                                  nullptr,
                                                  nullptr,
                                                  nullptr,
                                                  {GridItem::adaptive(150, infinity, 16, Alignment::topLeading)}}))
                    : VStack({Spacer(), UnlocksEmpty{}, Spacer()}).frame({.maxWidth = infinity});
    return historyFrame(VStack(HAlign::leading, 0, {UnlocksHeader{!events.empty(), nullptr}, list}));
}

View historyDetail(bool withClip) {
    auto event = kept()[withClip ? 0 : 2];
    const bool hasClip = clipCount(event) > 0;
    return View(EventDetailLayout{eventDetailState(event, event, standIn, withClip), nullptr, nullptr,
                                  withClip ? std::optional<View>(clipStandIn()) : std::nullopt})
        .frame(EventDetailView::width, hasClip ? EventDetailView::heightWithClip : EventDetailView::heightWithoutClip)
        .background(Fill(Theme::ground));
}

}  // namespace

namespace gallery {

std::vector<Section> historyScreens() {
    return {
        {"unlocks-proof", "Unlocks pane, before the owner proof",
         [] {
             return proofStep(kept())
                 .frame({.maxWidth = infinity, .maxHeight = infinity})
                 .padding(28)
                 .frame(paneWidth, paneHeight)
                 .background(Fill(Theme::ground));
         }},
        {"unlocks-list", "Unlocks pane, the list and a detail with its photo, badge and problem",
         [] { return pane(paneState(true)); }},
        {"unlocks-clip", "Unlocks pane, the clip's popover",
         [] {
             return pane(paneState(true)).popover(Binding<bool>::constant(true), [] {
                 return clipStandIn().frame(480, 270);
             });
         }},
        {"unlocks-empty", "Unlocks pane, no unlocks", [] { return pane(paneState(false)); }},
        {"history-locked", "History window, locked",
         [] {
             return historyFrame(
                 VStack({Spacer(), proofStep(kept()), Spacer()}).frame({.maxWidth = infinity}).padding(28));
         }},
        {"history-open", "History window, open", [] { return historyList(true); }},
        {"history-empty", "History window, no unlocks", [] { return historyList(false); }},
        {"history-detail-clip", "History detail, with a clip", [] { return historyDetail(true); }},
        {"history-detail", "History detail, no photo and no clip", [] { return historyDetail(false); }},
    };
}

}  // namespace gallery
