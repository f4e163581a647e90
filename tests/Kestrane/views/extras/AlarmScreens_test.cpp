// The alarm settings page and the alarm stop screen: the rows by battery and lid, the battery note following
// the power reading on virtual time, the owner rule of the switches, and the stop screen's reason and proof.
#include <gtest/gtest.h>

#include "Kestrane/core/ExtrasLaunch.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/views/extras/AlarmSettingsView.h"
#include "Kestrane/views/extras/AlarmStopView.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"
#include "tests/support/FakeAudioSystem.h"
#include "tests/support/FakePowerAssertions.h"
#include "tests/support/FakePowerSources.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using vestagon::AlarmEngine;
using vestagon::AlarmSettings;
using vestagon::AlarmSettingsLayout;
using vestagon::AlarmSettingsView;
using vestagon::AlarmStopView;
using Layout = AlarmSettingsLayout;
using Purpose = vestagon::KestraneStore::OwnerPurpose;

TEST(AlarmSettingsLayoutTest, RowsFollowBatteryAndLidAndTheClosingSentenceTheVolume) {
    struct Case {
        const char* name;
        Layout::State state;
        bool unplugRow, lidRow, note;
        const char* volume;
    };
    const char* full =
        "It plays at full volume, and your computer's volume goes back to how it was once you turn "
        "the alarm off.";
    const char* asSet = "It plays at your computer's volume as it is set, so keep the volume up.";
    const Case cases[] = {
        {"desktop", {.proof = "your Vestagon PIN"}, false, false, false, asSet},
        {"laptop on its adapter",
         {.hasBattery = true, .hasLid = true, .raisesVolume = true, .proof = "x"},
         true,
         true,
         false,
         full},
        {"laptop on battery", {.hasBattery = true, .onBattery = true, .proof = "x"}, true, false, true, asSet},
        {"lid but no battery", {.onBattery = true, .hasLid = true, .proof = "x"}, false, true, false, asSet},
    };
    for (const auto& c : cases) {
        platform::VirtualRuntime rt;
        ViewGraph graph([&] { return Layout{c.state, {}}; });
        Inspector ui(graph);
        EXPECT_EQ(ui.toggle(Layout::unpluggedTitle) != nullptr, c.unplugRow) << c.name;
        EXPECT_EQ(ui.toggle(Layout::lidTitle) != nullptr, c.lidRow) << c.name;
        EXPECT_TRUE(ui.toggle(Layout::stayAwakeTitle)) << c.name;
        EXPECT_TRUE(ui.toggle(Layout::unconfirmedTitle)) << c.name;
        EXPECT_EQ(ui.hasText(Layout::batteryNote), c.note) << c.name;
        const std::string closing = "The alarm keeps sounding until you turn it off with " + c.state.proof + ". " +
                                    c.volume;
        EXPECT_TRUE(ui.hasText(closing)) << c.name;
        // One rule fewer than rows.
        const int rows = 2 + c.unplugRow + c.lidRow;
        int rules = 0;
        std::function<void(const Node&)> count = [&](const Node& n) {
            if (n.kind == NodeKind::shape && n.frame.height == 1) ++rules;
            for (const auto& child : n.children) count(*child);
        };
        count(ui.root());
        EXPECT_EQ(rules, rows - 1) << c.name;
    }
}

class AlarmScreensTest : public ownertest::OwnerProofTest {
protected:
    testsupport::FakePowerSources power;
    testsupport::FakeAudioSystem audio;
    testsupport::FakePowerAssertions holds;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "alarm-defaults.json");
    std::shared_ptr<AlarmSettings> settings = std::make_shared<AlarmSettings>(defaults);
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void openSettings(bool armed) {
        start(false, false, armed);
        graph = std::make_unique<ViewGraph>([this] { return AlarmSettingsView(settings, store, false); });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        rt.runUntilIdle();
    }
    void flip(const char* title) {
        ASSERT_TRUE(ui->flip(title)) << title;
        settle();
    }
};

TEST_F(AlarmScreensTest, TheBatteryNoteFollowsTheAdapterWithinASecondAndTheBatteryIsReadOnce) {
    power.onAdapter = false;
    openSettings(false);
    EXPECT_TRUE(ui->hasText(Layout::batteryNote));
    EXPECT_TRUE(ui->toggle(Layout::lidTitle));

    power.onAdapter = true;
    rt.advance(1.0);
    EXPECT_FALSE(ui->hasText(Layout::batteryNote)) << "gone at the next reading";
    power.onAdapter = false;
    power.lidClosed = std::nullopt;
    rt.advance(1.0);
    EXPECT_TRUE(ui->hasText(Layout::batteryNote));
    EXPECT_FALSE(ui->toggle(Layout::lidTitle)) << "no lid state, no lid row";

    power.battery = false;  // not read again while the page is open
    rt.advance(3.0);
    EXPECT_TRUE(ui->toggle(Layout::unpluggedTitle));

    // Gone from the screen, the page reads no more.
    graph->tearDown();
    const int before = power.refreshes;
    rt.advance(5.0);
    EXPECT_EQ(power.refreshes, before);
}

TEST_F(AlarmScreensTest, WithTheGuardOffEverySwitchChangesAtOnce) {
    openSettings(false);
    for (const char* title :
         {Layout::unpluggedTitle, Layout::lidTitle, Layout::stayAwakeTitle, Layout::unconfirmedTitle})
        flip(title);
    EXPECT_TRUE(settings->anyOn());
    EXPECT_TRUE(settings->unplugged.get() && settings->lid.get() && settings->stayAwake.get() &&
                settings->unconfirmed.get());
    flip(Layout::lidTitle);
    EXPECT_FALSE(settings->lid.get());
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(touch.reasons.empty());
    EXPECT_EQ(defaults->objectForKey("alarm.lid"), platform::DefaultsValue(false));
}

TEST_F(AlarmScreensTest, WithTheGuardOnOnlySwitchingOffAsksAndWaitsForTheProof) {
    openSettings(true);
    flip(Layout::stayAwakeTitle);
    EXPECT_TRUE(settings->stayAwake.get()) << "on never asks";
    EXPECT_FALSE(ui->hasSheet());

    flip(Layout::stayAwakeTitle);
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("To change the alarm while Vestagon is on."));
    EXPECT_TRUE(settings->stayAwake.get());
    EXPECT_EQ(ui->isOn(Layout::stayAwakeTitle), true);

    // Abandoned: nothing changes.
    EXPECT_TRUE(ui->sheet().pressShortcut("escape"));
    settle();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(settings->stayAwake.get());

    // Proved: the switch goes off.
    flip(Layout::stayAwakeTitle);
    ASSERT_TRUE(ui->hasSheet());
    Inspector sheet = ui->sheet();
    enter(sheet, "", "123456");
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_FALSE(settings->stayAwake.get());
}

TEST_F(AlarmScreensTest, TheStopScreenNamesTheReasonForgetsTheAlarmProofAndAPassedProofStopsTheAlarm) {
    struct Case {
        std::optional<std::string> sounding;
        const char* sentence;
    };
    const Case cases[] = {
        {"power-unplugged", "The power adapter was unplugged while Vestagon was on."},
        {"lid-closed", "The lid was closed while Vestagon was on."},
        {"unconfirmed-unlock", "Nobody confirmed the last unlock was you."},
        {std::nullopt, "Nobody confirmed the last unlock was you."},
    };
    for (const auto& c : cases) EXPECT_EQ(vestagon::alarmReasonSentence(c.sounding), c.sentence);

    start(true, false, true);
    audio.add({.id = 7, .name = "speakers", .builtIn = true, .hasOutput = true});
    auto engine = std::make_shared<AlarmEngine>(
        AlarmEngine::Options{defaults, &workspaceNotices, dir / "none.wav", false});
    int closed = 0;
    engine->openAlarm = [] {};
    engine->closeAlarm = [&closed] { ++closed; };
    startAlarmEngine(engine, store, settings);
    rt.runUntilIdle();
    engine->sound("lid-closed");
    rt.runUntilIdle();
    ASSERT_EQ(engine->sounding.get(), std::optional<std::string>("lid-closed"));

    // A proof kept for the alarm is forgotten as the screen comes up.
    testsupport::writable(store->proofs) = std::map<Purpose, vestagon::OwnerProof>{
        {Purpose::alarm, {.pinPassed = true}}};
    ViewGraph stop([&] { return AlarmStopView{store, engine}; });
    Inspector screen(stop);
    EXPECT_TRUE(screen.hasText("Turn the alarm off"));
    EXPECT_TRUE(
        screen.textContaining("The lid was closed while Vestagon was on. The alarm keeps sounding until you "
                              "turn it off with the fingerprint reader, or your Vestagon PIN."));
    EXPECT_TRUE(screen.button("Turn off with the fingerprint reader"));
    EXPECT_EQ(store->proofs.get().count(Purpose::alarm), 0u);
    EXPECT_FALSE(screen.button("Cancel"));

    EXPECT_TRUE(touch.reasons.empty()) << "the fingerprint reader waits for the owner";
    ASSERT_TRUE(screen.press("Use your PIN"));
    settle();
    enter(screen, "", "123456");
    EXPECT_EQ(engine->sounding.get(), std::nullopt);
    EXPECT_EQ(closed, 1);
}

}  // namespace
