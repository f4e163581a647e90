#include "tools/gallery/AdvancedScreens.h"

#include "Kestrane/views/advanced/AdvancedWindowView.h"
#include "Kestrane/views/advanced/DashboardLayout.h"
#include "Kestrane/views/advanced/DashboardWording.h"
#include "Kestrane/views/advanced/PaneSheet.h"
#include "Kestrane/views/advanced/SidebarLayout.h"
#include "Kestrane/views/advanced/UnlocksList.h"
#include "Kestrane/views/advanced/WasMeDialog.h"
#include "shared/Theme.h"

using namespace platform::ui;
using namespace vestagon;

namespace {

// 2026-06-01 16:00 UTC.
const platform::Date noon = platform::Date::fromSince1970(1780329600);

using gallery::photo;

DashboardLayout::State dashboard(bool armed, bool card, bool locked) {
    ReadinessFacts facts{
        .login = armed ? platform::LoginItemStatus::enabled : platform::LoginItemStatus::notRegistered,
        .camera = armed ? platform::CaptureAuthorization::authorized : platform::CaptureAuthorization::denied,
        .notifications = armed ? PermissionState::allowed : PermissionState::denied,
        .email = armed ? std::optional<std::string>("ann@example.com") : std::nullopt,
        .lastCheckIn = noon.adding(-240),
        .updateAvailable = armed ? std::optional<std::string>("1.6") : std::nullopt,
        .installsAtLock = true,
        .shortVersion = "1.5"};
    DashboardLayout::State s{.armed = armed,
                             .since = armed ? std::optional<platform::Date>(noon.adding(-5400)) : std::nullopt,
                             .turnedOn = armed ? std::optional<std::string>("turned on by you") : std::nullopt,
                             .recordsVideo = true,
                             .lastCheckIn = noon.adding(-240),
                             .now = noon,
                             .readiness = readinessRows(facts, noon),
                             .showsWatched = true,
                             .watched = "2 watched",
                             .watchedNames = armed ? std::nullopt : std::optional<std::string>("'Tax.pdf' and Mail"),
                             .alerts = armed ? "On" : "Off",
                             .vault = armed ? "On" : "Not set up",
                             .capture = "Video and location",
                             .email = armed ? std::optional<std::string>("ann@example.com") : std::nullopt};
    if (card) {
        UnlockEvent e;
        e.id = platform::UUID::random();
        e.date = noon.adding(-1800);
        e.photoFiles = {"A.jpg"};
        e.videoFile = "A.mov";
        e.wrongPINs = 2;
        e.alsoOpened = {{"watched-file", "Tax.pdf"}};
        e.location = UnlockLocation{38.7, -9.1, 20, "Lisbon"};
        e.alert = UnlockEvent::AlertState::sent;
        s.unconfirmed = unconfirmedCard(e, 2, photo(224, 126, false), locked, "ann@example.com", noon, {});
    }
    if (armed && !locked)
        s.notices = {{"a", "Ann's iPhone", "Vestagon was turned on on this computer.", noon.adding(-600)},
                     {"b", "Ann's iPad", "Someone unlocked your computer.", noon.adding(-86400)}};
    return s;
}

View window(DashboardLayout::State state, std::optional<std::string> email, int unconfirmed) {
    AdvancedWindowView::Sources sources{.email = [email] { return email; },
                                        .unconfirmed = [unconfirmed] { return unconfirmed; },
                                        .shortVersion = [] { return std::optional<std::string>("1.5"); }};
    AdvancedWindowView::Panes panes;
    panes.dashboard = [state](AdvancedWindowView::Show, AdvancedWindowView::ShowUnlock) {
        return ScrollView(View(DashboardLayout{state, {}}));
    };
    return View(AdvancedWindowView{sources, panes, MainPane::dashboard, [] {}}).frame(900, 700);
}

View tiles() {
    std::vector<UnlockEntry> entries{{.id = platform::UUID::random(),
                                      .image = [] { return std::optional<Bitmap>(photo(300, 190, true)); },
                                      .date = noon.adding(-3600),
                                      .wrongPINs = 1,
                                      .problem = photoProblemWords(UnlockEvent::PhotoProblem::dark),
                                      .opened = "'Tax.pdf'",
                                      .videos = 1},
                                     {.id = platform::UUID::random(),
                                      .image = [] { return std::optional<Bitmap>(); },
                                      .date = noon.adding(-90000),
                                      .wrongAnswers = 2,
                                      .problem = photoProblemWords(UnlockEvent::PhotoProblem::cameraDenied)},
                                     {.id = platform::UUID::random(),
                                      .image = [] { return std::optional<Bitmap>(photo(300, 190, false)); },
                                      .date = noon.adding(-200000)}};
    std::vector<DeviceNotice> notices{{"a", "Ann's iPhone", "Someone unlocked your computer.", noon.adding(-600)}};
    return ScrollView(View(UnlocksList{entries,
                                       notices,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       {GridItem::adaptive(150, infinity, 16, Alignment::topLeading)}}))
        .frame(640, 760)
        .background(Fill(Theme::ground));
}

View dialog() {
    UnlockEvent e;
    e.videoFile = "A.mov";
    e.vault = UnlockEvent::VaultState::saved;
    Binding<std::optional<UnlockEvent>> held([e] { return std::optional<UnlockEvent>(e); },
                                             [](std::optional<UnlockEvent>) {});
    return window(dashboard(true, true, false), "ann@example.com", 2).modifier(WasMeDialog{nullptr, held, nullptr});
}

}  // namespace

namespace gallery {

/// A photo stand-in: a soft two-tone picture.
Bitmap photo(int width, int height, bool dark) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int base = dark ? 20 : 90;
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(base + x * 80 / width),
                         static_cast<std::uint8_t>(base + y * 60 / height), static_cast<std::uint8_t>(base + 70), 255});
        }
    return Bitmap(width, height, std::move(rgba));
}

std::vector<Section> advancedScreens() {
    return {
        {"advanced-window-off", "Advanced window, off",
         [] { return window(dashboard(false, false, true), std::nullopt, 0); }},
        {"advanced-window-on-locked", "Advanced window, on, card locked",
         [] { return window(dashboard(true, true, true), "ann@example.com", 2); }},
        {"advanced-window-on-unlocked", "Advanced window, on, card unlocked",
         [] { return window(dashboard(true, true, false), "ann@example.com", 2); }},
        {"advanced-sidebar-signed-out", "Sidebar, signed out",
         [] {
             return View(SidebarLayout{{.selected = MainPane::unlocks,
                                        .unconfirmed = 3,
                                        .watchedCount = 0,
                                        .version = "Vestagon 1.5"},
                                       {},
                                       true})
                 .frame(200, 520);
         }},
        {"advanced-sidebar-long-address", "Sidebar, a long address cut in its middle",
         [] {
             return View(SidebarLayout{{.email = "firstname.middlename.lastname@a-rather-long-domain.example",
                                        .selected = MainPane::dashboard,
                                        .unconfirmed = 0,
                                        .watchedCount = 2,
                                        .version = "Vestagon 1.5"},
                                       {},
                                       true})
                 .frame(200, 520);
         }},
        {"advanced-was-me", "That was me", dialog},
        {"advanced-pane-sheet", "Pane sheet",
         [] {
             return View(PaneSheet{
                 [] { return Text("The sheet's content sets its size.").padding(40).frame({.width = 460}); }});
         }},
        {"advanced-settings-pane", "Settings pane",
         [] {
             return View(AdvancedSettingsPane{[] {}, Text("The settings list").padding(40).frame({.width = 460})})
                 .frame(680, 400);
         }},
        {"advanced-tiles", "Unlock tiles", tiles},
        {"advanced-empty", "No unlocks",
         [] {
             return VStack(HAlign::center, 24, {UnlocksHeader{true, nullptr}, UnlocksEmpty{}})
                 .frame(560, 320, Alignment::top)
                 .background(Fill(Theme::ground));
         }},
    };
}

}  // namespace gallery
