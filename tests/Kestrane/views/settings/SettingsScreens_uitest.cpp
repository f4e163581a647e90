// What the Settings window's screens look like, light and dark, written as PNG files under
// <build>/screenshots for review: the home list with its banners, the sheets, the repair screen, the quit
// and update checks, the turn-on confirmation and the advanced window's frame around a secret screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "Kestrane/app/views/ReportProblemView.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/views/settings/CantCheckSecretsView.h"
#include "Kestrane/views/settings/CantReadBanner.h"
#include "Kestrane/views/settings/DoneSheet.h"
#include "Kestrane/views/settings/HomeLayout.h"
#include "Kestrane/views/settings/QuitCheckView.h"
#include "Kestrane/views/settings/SettingsView.h"
#include "Kestrane/views/settings/SilencedAlertView.h"
#include "Kestrane/views/settings/StateNoticeBanner.h"
#include "Kestrane/views/settings/TurnOffSheet.h"
#include "Kestrane/views/settings/TurnOnConfirmView.h"
#include "platform/host/Window.h"
#include "platform/ui/Inspector.h"
#include "shared/Theme.h"
#include "tests/support/FakeAlertSender.h"
#include "tests/support/FakeBiometrics.h"
#include "tests/support/FakeCamera.h"
#include "tests/support/FakeKeychain.h"
#include "tests/support/FakeOwnerVerifier.h"
#include "tests/support/FakeUnlockMonitor.h"
#include "tests/support/FakeUnlockNotifier.h"
#include "tests/support/KestraneStoreProbe.h"
#include "tests/support/OffscreenUi.h"
#include "tests/support/RecordingSettingsPages.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempDir.h"
#include "tools/gallery/SettingsScreens.h"

namespace {

using namespace platform::ui;
using namespace vestagon;

class SettingsScreens : public testsupport::OffscreenUiTest {
protected:
    testsupport::TempDir dir;
    testsupport::FakeKeychain keychain;
    platform::ScopedKeychain useKeychain{keychain};
    ScopedKeychainProcess process;
    testsupport::FakeBiometrics touch;
    std::shared_ptr<testsupport::FakeOwnerVerifier> auth = std::make_shared<testsupport::FakeOwnerVerifier>();
    std::map<std::string, KeychainPresence> items{{"guard.pin", KeychainPresence::present},
                                                  {"guard.answer", KeychainPresence::present}};
    std::map<std::string, platform::OSStatus> statuses;
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<platform::Defaults> defaults;
    const std::filesystem::path folder = std::filesystem::path(VESTAGON_BINARY_DIR) / "screenshots";

    void SetUp() override {
        OffscreenUiTest::SetUp();
        std::filesystem::create_directories(folder);
        defaults = platform::Defaults::atPath(dir / "standard.json");
        auth->biometry = true;
        auth->biometryRecord = true;
        KestraneStore::Parts c;
        c.vault = std::make_shared<PhotoVault>(dir.path());
        c.camera = std::make_shared<testsupport::FakeCamera>();
        c.monitor = std::make_shared<testsupport::FakeUnlockMonitor>();
        c.notifier = std::make_shared<testsupport::FakeUnlockNotifier>();
        c.auth = auth;
        c.alerts = std::make_shared<testsupport::FakeAlertSender>();
        c.secretItems.presence = [this](std::string_view s) { return items[std::string(s)]; };
        c.secretItems.status = [this](std::string_view s) -> std::optional<platform::OSStatus> {
            auto it = statuses.find(std::string(s));
            if (it == statuses.end()) return std::nullopt;
            return it->second;
        };
        c.cameraAllowed = [] { return true; };
        c.now = [] { return platform::Date::now(); };
        store = KestraneStore::make(c);
        KestraneStore::instance.set(store);
    }
    void TearDown() override { KestraneStore::instance.set(nullptr); }

    QImage shoot(const std::function<View()>& view, ColorScheme scheme, const std::string& name) {
        return testsupport::shootScreen(view, scheme, "settings-" + name);
    }
    void both(const std::function<View()>& view, const std::string& name) {
        for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            QImage image = shoot(view, scheme, name);
            EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFFu, scheme == ColorScheme::dark ? 0x0B0B0Cu : 0xF4F6FBu)
                << name << ": the window ground";
        }
    }
};

TEST_F(SettingsScreens, TheHomeListWithItsBanners) {
    for (const auto& s : gallery::settingsScreens()) both(s.content, s.name.substr(std::string("settings-").size()));
    items["guard.answer"] = KeychainPresence::unknown;
    statuses["guard.answer"] = -25308;
    store->refreshSecretStates();
    testsupport::writable(store->stillCantRead) = std::string("Still can't read it (code -25308).");
    both(
        [this] {
            HomeLayout::State s{.alerts = "Off", .vault = "Not set up", .account = "Not signed in", .help = true};
            View notice = VStack(HAlign::leading, 0,
                                 {View(CantReadBanner{store}).padding(Edge::top, 14),
                                  View(StateNoticeBanner{"Some unlocks in History couldn't be read. A copy is kept on "
                                                         "this computer.",
                                                         [] {}})
                                      .padding(Edge::top, 14)});
            return ScrollView(View(HomeLayout{s, {}, notice})).frame(460, 680).background(Fill(Theme::ground));
        },
        "home-banners");
}

TEST_F(SettingsScreens, TheSheets) {
    testsupport::writable(store->armed) = true;
    both([this] { return View(TurnOffSheet{store, [] {}}); }, "turn-off");
    AlertWatch::Parts c;
    c.defaults = defaults;
    c.folder = dir / "outbox";
    c.inert = true;
    auto watch = AlertWatch::make(c);
    both([&] { return View(DoneSheet{SilencedAlertView{watch, nullptr, store}}); }, "silenced");
    both(
        [] {
            return View(ReportProblemView{.mode = ReportProblemView::Mode::review,
                                          .crash = LastCrash{platform::Date::now(), "EXC_BAD_ACCESS in main"},
                                          .parts = {.about = [] { return ProblemReport::AboutComputer{}; }}});
        },
        "report");
}

TEST_F(SettingsScreens, TheRepairScreenAndItsConfirmation) {
    items["guard.pin"] = KeychainPresence::unknown;
    statuses["guard.pin"] = -25293;
    store->refreshSecretStates();
    both([this] { return View(CantCheckSecretsView{store}); }, "repair");
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        platform::host::Window window([this] { return View(CantCheckSecretsView{store}); }, {.colorScheme = scheme});
        testsupport::drainEvents();
        Inspector ui(window.graph());
        ASSERT_TRUE(ui.press("Choose a new PIN instead"));
        testsupport::drainEvents();
        const std::string suffix = scheme == ColorScheme::dark ? "-dark.png" : "-light.png";
        EXPECT_TRUE(window.savePNG((folder / ("settings-repair-confirm" + suffix)).string(), 1));
    }
}

TEST_F(SettingsScreens, TheQuitAndUpdateChecksAndTheTurnOnConfirmation) {
    testsupport::writable(store->armed) = true;
    auto updates = std::make_shared<UpdateState>(defaults, [](const std::string&, const std::string&) {});
    updates->installsAtLock = true;
    both([&] { return View(QuitCheckView{store, updates, false, [] {}, [] {}}); }, "quit-check");
    both([&] { return View(QuitCheckView{store, updates, true, [] {}, [] {}}); }, "update-check");
    CaptureSettings capture(defaults);
    both([&] { return View(TurnOnConfirmView{[] {}, [] {}, &capture}); }, "turn-on-confirm");
}

TEST_F(SettingsScreens, TheAdvancedFrameOffersTheSimpleView) {
    testsupport::RecordingSettingsPages recorded;
    items["guard.answer"] = KeychainPresence::absent;
    store->refreshSecretStates();
    defaults->setBool(SettingsView::onboardedKey, true);
    defaults->setString(SettingsView::agreedVersionKey, std::string(builtInTermsVersion));
    auto terms = LiveTerms::make({*platform::URL::parse("https://s.test/"), defaults,
                                  [](platform::URLRequest) -> platform::Async<ServiceAnswer> {
                                      co_return std::make_pair(404, platform::Data{});
                                  },
                                  *platform::URL::parse("https://vestagon.app/terms"),
                                  *platform::URL::parse("https://vestagon.app/privacy")});
    both(
        [&] {
            SettingsView root = SettingsView::advanced(recorded.pages(), MainPane::dashboard, [] {});
            root.store = store;
            root.liveTerms = terms;
            root.defaults = defaults;
            return View(root).frame(720, 480);
        },
        "advanced-simple-overlay");
}

}  // namespace
