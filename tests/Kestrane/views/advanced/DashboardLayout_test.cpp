// The dashboard's layout: the header sentences, the card's head and lines, the readiness footnote, the
// alerts rows and the other devices' rows.
#include <gtest/gtest.h>

#include "Kestrane/design/EventWording.h"
#include "Kestrane/views/advanced/DashboardLayout.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "shared/Palette.h"
#include "shared/ShortDateTime.h"
#include "shared/TextLocale.h"

namespace {

using namespace platform::ui;
using vestagon::DashboardLayout;
using vestagon::Palette;
using vestagon::ReadinessTone;
using Readiness = DashboardLayout::Readiness;

// 2026-06-01 16:00 UTC, noon in New York.
const platform::Date noon = platform::Date::fromSince1970(1780329600);

TEST(DashboardExplanationTest, OneOfThreeSentencesThenTheLastCheckIn) {
    vestagon::ScopedTextLocale pin("en_US", "America/New_York");
    const std::string off =
        "Turn it on, then lock your computer. If anyone unlocks it while you're away, you'll "
        "see who.";
    struct Case {
        const char* name;
        DashboardLayout::State state;
        std::string text;
    };
    const Case cases[] = {
        {"off", {.now = noon}, off},
        {"off, check-in 30 s ago", {.lastCheckIn = noon.adding(-30), .now = noon}, off + " Last check-in just now."},
        {"on without since, video",
         {.armed = true, .recordsVideo = true, .now = noon},
         "Lock your computer and step away. Anyone who unlocks it is photographed and filmed with this computer's "
         "camera."},
        {"on without since, no video",
         {.armed = true, .now = noon},
         "Lock your computer and step away. Anyone who unlocks it is photographed with this computer's camera."},
        {"since today", {.armed = true, .since = noon.adding(-3600), .now = noon}, "Since 11:00\u202fAM today."},
        {"since and turned on",
         {.armed = true, .since = noon.adding(-3600), .turnedOn = "turned on by you", .now = noon},
         "Since 11:00\u202fAM today, turned on by you."},
        {"on but blind: the reason leads",
         {.armed = true, .blind = "no system bus", .since = noon.adding(-3600), .now = noon},
         "But it can't see unlocks: no system bus. Since 11:00\u202fAM today."},
        {"on but blind, without since: nobody is photographed",
         {.armed = true, .blind = "no system bus", .recordsVideo = true, .now = noon},
         "But it can't see unlocks: no system bus. Until it can, nobody who unlocks is photographed."},
        {"off with a reason left over", {.blind = "no system bus", .now = noon}, off},
        {"check-in 90 s", {.lastCheckIn = noon.adding(-90), .now = noon}, off + " Last check-in 1 minute ago."},
        {"check-in 125 min", {.lastCheckIn = noon.adding(-125 * 60), .now = noon}, off + " Last check-in 2 hours ago."},
        {"check-in 2 days",
         {.lastCheckIn = noon.adding(-2 * 86400), .now = noon},
         off + " Last check-in " + vestagon::shortDateTime(noon.adding(-2 * 86400)) + "."},
        {"check-in in the future", {.lastCheckIn = noon.adding(600), .now = noon}, off + " Last check-in just now."},
    };
    for (const auto& c : cases) EXPECT_EQ(vestagon::dashboardExplanation(c.state), c.text) << c.name;
}

TEST(ReadinessFootnoteTest, AttentionNotesThenANeutralUpdatesNote) {
    const Readiness updatesNeutral{
        "updates", "s", "Updates", "Version 2 ready", ReadinessTone::neutral, "Install…", "Installs at lock."};
    Readiness updatesReady = updatesNeutral;
    updatesReady.tone = ReadinessTone::ready;
    struct Case {
        const char* name;
        std::vector<Readiness> rows;
        std::string text;
    };
    const Case cases[] = {
        {"nothing to do", {{"login", "s", "t", "On", ReadinessTone::ready}}, "Everything Vestagon needs is in place."},
        {"two attention, one note, neutral updates note",
         {{"login", "s", "t", "x", ReadinessTone::attention},
          {"camera", "s", "t", "x", ReadinessTone::attention, "B", "Camera note."},
          {"account", "s", "t", "x", ReadinessTone::neutral, std::nullopt, "Never shown."},
          updatesNeutral},
         "2 things need attention. Camera note. Installs at lock."},
        {"ready updates note is not shown", {updatesReady}, "Everything Vestagon needs is in place."},
    };
    for (const auto& c : cases) EXPECT_EQ(vestagon::readinessFootnote(c.rows), c.text) << c.name;
}

class DashboardLayoutTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
    DashboardLayout::State state{.now = noon, .alerts = "Off", .vault = "Not set up"};
    std::vector<std::string> calls;
    ViewGraph graph{[this] {
        auto log = [this](std::string what) { return [this, what] { calls.push_back(what); }; };
        return DashboardLayout{state,
                               {log("turnOn"), log("turnOff"), log("showUnlocks"), log("thatWasMe"),
                                [this](const std::string& id) { calls.push_back("readiness " + id); },
                                log("openWatched"), log("openAlerts"), log("openVault"), log("openCapture"),
                                log("openSilenced"), log("openDevices"), log("clearNotices")}};
    }};
    Inspector ui{graph};

    void render() { graph.setNeedsRender(); }
};

TEST_F(DashboardLayoutTest, TheHeaderButtonFollowsTheGuard) {
    EXPECT_TRUE(ui.hasText("Vestagon is off."));
    EXPECT_TRUE(ui.press("Turn on Vestagon"));
    state.armed = true;
    render();
    EXPECT_TRUE(ui.hasText("Vestagon is on."));
    EXPECT_FALSE(ui.button("Turn on Vestagon"));
    EXPECT_TRUE(ui.press("Turn Vestagon off…"));
    EXPECT_EQ(calls, (std::vector<std::string>{"turnOn", "turnOff"}));
}

TEST_F(DashboardLayoutTest, WhileOnButBlindTheGlyphIsNoHealthyGreenAndTheFootnoteCountsTheBlindness) {
    auto glyphFill = [this]() -> std::optional<ShapeStyle> {
        const Node* disc = ui.find([](const Node& n) {
            return n.kind == NodeKind::shape && n.as<ShapeData>().shape.kind == Shape::Kind::circle &&
                   n.frame.width == 40 && n.as<ShapeData>().fill;
        });
        if (!disc) return std::nullopt;
        return disc->as<ShapeData>().fill;
    };
    state.armed = true;
    state.readiness = {{"camera", "camera", "Camera access", "Allowed", ReadinessTone::ready}};
    render();
    EXPECT_EQ(glyphFill(), ShapeStyle(Palette::green));
    EXPECT_TRUE(ui.hasText("Everything Vestagon needs is in place."));

    state.blind = "no system bus";
    render();
    EXPECT_EQ(glyphFill(), ShapeStyle(Palette::attention));
    EXPECT_TRUE(ui.hasText("One thing needs attention. Vestagon can't see unlocks: no system bus."));

    // With a row that needs attention too, both are counted.
    state.readiness[0].tone = ReadinessTone::attention;
    state.readiness[0].note = "Camera note.";
    render();
    EXPECT_TRUE(ui.hasText("2 things need attention. Vestagon can't see unlocks: no system bus. Camera note."));

    // A reason left over while off is nothing to attend to.
    state.armed = false;
    render();
    EXPECT_TRUE(ui.hasText("One thing needs attention. Camera note."));
}

TEST_F(DashboardLayoutTest, TheCardHeadAndLinkFollowTheCount) {
    EXPECT_TRUE(ui.hasText("No unconfirmed unlocks."));
    struct Case {
        int count;
        bool attemptOnly;
        const char* head;
        const char* link;
    };
    const Case cases[] = {{1, true, "Wrong PIN or answer", "Show in Unlocks"},
                          {1, false, "Unconfirmed unlock", "Show in Unlocks"},
                          {4, true, "Unconfirmed unlocks", "Show all 4 in Unlocks"}};
    for (const auto& c : cases) {
        state.unconfirmed = DashboardLayout::Unconfirmed{
            std::nullopt, true,         "Someone unlocked your computer.", {"Same line.", "Same line."},
            c.count,      c.attemptOnly};
        render();
        EXPECT_TRUE(ui.hasText(c.head)) << c.count;
        EXPECT_TRUE(ui.button(c.link)) << c.count;
    }
    int same = 0;
    for (const auto& t : ui.texts()) same += t == "Same line.";
    EXPECT_EQ(same, 2) << "equal lines are both shown";
    EXPECT_TRUE(ui.press("Show all 4 in Unlocks"));
    EXPECT_TRUE(ui.press("That was me…"));
    EXPECT_EQ(calls, (std::vector<std::string>{"showUnlocks", "thatWasMe"}));
}

TEST_F(DashboardLayoutTest, ReadinessButtonsPassTheirRowAndTheWatchedSectionCanBeLeftOut) {
    state.readiness = {{"login", "power", "Start at login", "On", ReadinessTone::ready},
                       {"camera", "camera", "Camera access", "Not allowed", ReadinessTone::attention,
                        "Open Camera Settings…", "Without camera access an unlock is recorded but not photographed."}};
    render();
    EXPECT_TRUE(ui.find([](const Node& n) { return n.identity.ends_with("readiness"); }));
    EXPECT_TRUE(
        ui.hasText("One thing needs attention. Without camera access an unlock is recorded but not "
                   "photographed."));
    EXPECT_TRUE(ui.press("Open Camera Settings…"));
    EXPECT_FALSE(ui.hasText("Watched"));

    state.showsWatched = true;
    render();
    EXPECT_TRUE(ui.hasText("Nothing watched yet"));
    EXPECT_FALSE(ui.hasText("Last opened"));
    EXPECT_TRUE(ui.press("Watched files and apps"));
    state.lastOpened = "'Tax.pdf', today at 9:00\u202fAM";
    render();
    EXPECT_TRUE(ui.hasText("Last opened"));
    EXPECT_FALSE(ui.press("Last opened")) << "the last-opened row does nothing";
    EXPECT_EQ(calls, (std::vector<std::string>{"readiness camera", "openWatched"}));
}

TEST_F(DashboardLayoutTest, EmailAlertsNameTheAddressOnlyWhenOn) {
    struct Case {
        const char* alerts;
        std::optional<std::string> email;
        const char* shown;
    };
    const Case cases[] = {{"On", "ann@example.com", "On, to ann@example.com"},
                          {"On", std::nullopt, "On"},
                          {"Off", "ann@example.com", "Off"}};
    for (const auto& c : cases) {
        state.alerts = c.alerts;
        state.email = c.email;
        render();
        EXPECT_TRUE(ui.hasText(c.shown)) << c.shown;
    }
    EXPECT_FALSE(ui.hasText("Video and location"));
    EXPECT_FALSE(ui.hasText("If Vestagon is silenced"));
    state.capture = "Video";
    state.silenced = "On, with photo";
    render();
    for (const char* row : {"Email alerts", "Web vault", "Video and location", "If Vestagon is silenced"})
        EXPECT_TRUE(ui.press(row)) << row;
    EXPECT_EQ(calls, (std::vector<std::string>{"openAlerts", "openVault", "openCapture", "openSilenced"}));
}

TEST_F(DashboardLayoutTest, OtherDevicesShowTheFirstThreeNoticesWithClear) {
    EXPECT_TRUE(ui.textContaining("get a notice when this computer reports an unlock."));
    EXPECT_FALSE(ui.button("Clear"));
    for (int i = 0; i < 5; ++i)
        state.notices.push_back({"same", "Phone " + std::to_string(i), "Vestagon was turned on.", noon.adding(-60)});
    render();
    EXPECT_TRUE(ui.hasText("Phone 0"));
    EXPECT_TRUE(ui.hasText("Phone 2"));
    EXPECT_FALSE(ui.hasText("Phone 3"));
    EXPECT_TRUE(ui.hasText("today at 11:59\u202fAM"));
    EXPECT_TRUE(ui.press("Phone 1"));
    EXPECT_TRUE(ui.press("Clear"));
    EXPECT_EQ(calls, (std::vector<std::string>{"openDevices", "clearNotices"}));
}

}  // namespace
