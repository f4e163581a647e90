// The devices pane over a store on virtual time: the state it words, the reports and "Clear" only while the
// history is open, the check-in row re-worded at each minute and at once on a new check-in, the account
// sheet, the vault page through the link opener, and the phone row by the build's Info file.
#include <gtest/gtest.h>

#include "Kestrane/views/advanced/ChangeRelay.h"
#include "Kestrane/views/advanced/DevicesPane.h"
#include "Kestrane/views/advanced/OpenWebVault.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/MinuteTimeline.h"
#include "platform/ui/ViewGraph.h"
#include "shared/TextLocale.h"
#include "tests/support/StoreTestBed.h"

namespace {

using namespace platform::ui;
using vestagon::DevicesFacts;
using vestagon::DevicesPane;
using vestagon::DevicesPaneLayout;

const platform::Date noon = platform::Date::fromSince1970(1780329600);

vestagon::OtherDeviceNotice notice(std::string device, platform::Date at) {
    vestagon::OtherDeviceNotice n;
    n.device = std::move(device);
    n.kind = "armed";
    n.at = at;
    return n;
}

TEST(DevicesStateTest, VersionLineAndReportsOnlyWithTheHistoryOpen) {
    struct Case {
        std::optional<std::string> version;
        const char* line;
    };
    const Case cases[] = {
        {std::nullopt, "Vestagon"}, {"", "Vestagon"}, {" \t ", "Vestagon"}, {" 1.5 ", "Vestagon 1.5"}};
    for (const auto& c : cases)
        EXPECT_EQ(vestagon::devicesState({.shortVersion = c.version}, noon).version, c.line)
            << c.version.value_or("none");

    DevicesFacts f{.computerName = "Ann's Laptop",
                   .armed = true,
                   .lastCheckIn = noon.adding(-60),
                   .email = "ann@example.com",
                   .visibleNotices = {notice("Ann's iPhone", noon)},
                   .phoneTurnOnSoon = true};
    auto s = vestagon::devicesState(f, noon);
    EXPECT_EQ(s, (DevicesPaneLayout::State{.computerName = "Ann's Laptop",
                                           .version = "Vestagon",
                                           .armed = true,
                                           .lastCheckIn = noon.adding(-60),
                                           .email = "ann@example.com",
                                           .phoneTurnOnSoon = true,
                                           .now = noon}))
        << "no reports while the history is locked";
    f.historyUnlocked = true;
    s = vestagon::devicesState(f, noon);
    ASSERT_EQ(s.notices.size(), 1u);
    EXPECT_EQ(s.notices[0].deviceName, "Ann's iPhone");
}

TEST(IPhoneTurnOnSoonTest, OnlyATrueBooleanInTheInfoFileShowsTheRow) {
    struct Case {
        const char* name;
        platform::Json info;
        bool shown;
    };
    const Case cases[] = {
        {"true", {{"VestagonIPhoneTurnOnSoon", true}}, true},
        {"false", {{"VestagonIPhoneTurnOnSoon", false}}, false},
        {"missing", platform::Json::object(), false},
        {"a text", {{"VestagonIPhoneTurnOnSoon", "true"}}, false},
        {"a number", {{"VestagonIPhoneTurnOnSoon", 1}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(vestagon::phoneTurnOnSoon(platform::Bundle(c.info)), c.shown) << c.name;
}

TEST(OpenWebVaultTest, TheVaultPageOfHttpAndHttpsAddressesOnly) {
    struct Case {
        const char* base;
        std::optional<std::string> page;
    };
    const Case cases[] = {
        {"https://vestagon.app/", "https://vestagon.app/vault"},
        {"https://s.test:8443/api", "https://s.test:8443/api/vault"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/vault"},
        {"HTTPS://vestagon.app/", "https://vestagon.app/vault"},
        {"file:///etc/", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"ftp://vestagon.app/", std::nullopt},
    };
    for (const auto& c : cases) {
        auto url = platform::URL::parse(c.base);
        if (!url) {
            EXPECT_FALSE(c.page) << c.base << " should parse";
            continue;
        }
        std::vector<std::string> opened;
        const bool done = vestagon::openWebVault([&](const std::string& page) { opened.push_back(page); }, *url);
        EXPECT_EQ(done, c.page.has_value()) << c.base;
        EXPECT_EQ(opened, c.page ? std::vector<std::string>{*c.page} : std::vector<std::string>{}) << c.base;
    }
    EXPECT_FALSE(vestagon::openWebVault(nullptr, *platform::URL::parse("https://vestagon.app/")));
}

class DevicesPaneTest : public testsupport::StoreTestBed {
protected:
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
    // The last check-in as the watch publishes it, announcing nothing itself, and the relay the pane observes.
    platform::Published<std::optional<platform::Date>> lastCheckIn{std::nullopt};
    vestagon::ChangeRelay<std::optional<platform::Date>> checkIns{lastCheckIn.publisher()};
    std::vector<vestagon::OtherDeviceNotice> notices;
    std::string serviceURL = "https://s.test/";
    int cleared = 0;
    std::vector<std::string> opened;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void TearDown() override {
        ui.reset();
        graph.reset();
        platform::Bundle::resetMainForTesting();
        StoreTestBed::TearDown();
    }

    void showPane() {
        DevicesPane::Sources s;
        s.observed = {store.get(), &checkIns};
        s.facts = [this] {
            return DevicesFacts{.computerName = "Ann's Laptop",
                                .shortVersion = "1.5",
                                .armed = store->armed.get(),
                                .historyUnlocked = store->historyUnlocked.get(),
                                .lastCheckIn = lastCheckIn.get(),
                                .visibleNotices = notices,
                                .phoneTurnOnSoon = vestagon::phoneTurnOnSoon()};
        };
        s.clearNotices = [this] {
            ++cleared;
            notices.clear();
        };
        s.serviceURL = [this] { return *platform::URL::parse(serviceURL); };
        s.accountSheet = [] { return Text("account sheet"); };
        graph = std::make_unique<ViewGraph>([s] { return View(DevicesPane{s}); });
        Environment env = graph->baseEnvironment();
        env.openURL = [this](const std::string& url) { opened.push_back(url); };
        graph->setBaseEnvironment(env);
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        rt.runUntilIdle();
    }
    void changed() {
        graph->setNeedsRender();
        rt.runUntilIdle();
    }
};

TEST_F(DevicesPaneTest, ReportsClearAndTheVaultButtonOnlyWhileTheHistoryIsOpen) {
    launchStore();
    notices = {notice("Ann's iPhone", platform::Date::now())};
    showPane();
    EXPECT_TRUE(ui->hasText("Vestagon 1.5"));
    EXPECT_TRUE(ui->hasText("Off"));
    EXPECT_FALSE(ui->hasText("Ann's iPhone"));
    EXPECT_TRUE(ui->hasText(DevicesPaneLayout::nothingReported));
    EXPECT_FALSE(ui->button("Clear"));
    EXPECT_FALSE(ui->button(DevicesPaneLayout::vaultButton));

    testsupport::writable(store->historyUnlocked) = true;
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("Ann's iPhone"));
    EXPECT_TRUE(ui->press(DevicesPaneLayout::vaultButton));
    EXPECT_EQ(opened, std::vector<std::string>{"https://s.test/vault"});

    // A relock takes the reports away again.
    store->lockHistory();
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasText("Ann's iPhone"));
    EXPECT_FALSE(ui->button("Clear"));

    testsupport::writable(store->historyUnlocked) = true;
    rt.runUntilIdle();
    EXPECT_TRUE(ui->press("Clear"));
    EXPECT_EQ(cleared, 1);
    changed();
    EXPECT_TRUE(ui->hasText(DevicesPaneLayout::nothingReported));
    EXPECT_EQ(opened.size(), 1u) << "clearing opens nothing";
}

TEST_F(DevicesPaneTest, TheGuardStateFollowsTheStore) {
    launchStore();
    showPane();
    EXPECT_TRUE(ui->hasText("Off"));
    testsupport::writable(store->armed) = true;
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("On"));
    EXPECT_FALSE(ui->hasText("Off"));
}

TEST_F(DevicesPaneTest, ACheckInShowsAtOnceAndIsReWordedAtEachMinute) {
    launchStore();
    showPane();
    EXPECT_FALSE(ui->hasText("Service check-in"));

    // Heard just before a minute ends: shown at once, without waiting for the boundary.
    const platform::Date now = platform::Date::now();
    const double wait = platform::ui::secondsToNextMinute(now);
    lastCheckIn = now.adding(wait - 60);
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("Service check-in"));
    EXPECT_TRUE(ui->hasText("just now"));

    rt.advance(wait);
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("1 minute ago"));
    rt.advance(60);
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("2 minutes ago"));
}

TEST_F(DevicesPaneTest, TheAccountRowOpensTheSheetAndDoneClosesIt) {
    launchStore();
    showPane();
    EXPECT_TRUE(ui->hasText("Not signed in"));
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(ui->press("Account"));
    rt.runUntilIdle();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("account sheet"));
    EXPECT_TRUE(ui->sheet().press("Done"));
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet());
}

TEST_F(DevicesPaneTest, TheVaultButtonOpensNothingForAnAddressThatIsNoWebPage) {
    launchStore();
    serviceURL = "file:///tmp/";
    testsupport::writable(store->historyUnlocked) = true;
    notices = {notice("Ann's iPhone", platform::Date::now())};
    showPane();
    EXPECT_TRUE(ui->press(DevicesPaneLayout::vaultButton));
    EXPECT_TRUE(opened.empty());
}

TEST_F(DevicesPaneTest, ThePhoneRowFollowsTheInfoFile) {
    launchStore();
    for (bool soon : {false, true}) {
        platform::Bundle::setMainInfoForTesting(platform::Json{{"VestagonIPhoneTurnOnSoon", soon}});
        showPane();
        EXPECT_EQ(ui->hasText("Turn Vestagon on from your iPhone"), soon);
        EXPECT_EQ(ui->hasText("Coming soon"), soon);
    }
}

}  // namespace
