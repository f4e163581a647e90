// The home list as a pure layout: which rows show and in what order, their texts and the danger dot, the
// update row's one button, the view switch and the help section, and that every control only calls its action.
#include <gtest/gtest.h>

#include <algorithm>

#include "Kestrane/design/ViewSwitch.h"
#include "Kestrane/views/settings/HomeLayout.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/ui/Inspector.h"
#include "shared/Theme.h"

namespace {

using namespace platform::ui;
using vestagon::HomeLayout;

/// The titles of the list's rows, top to bottom (the texts drawn in the row font before each chevron).
std::vector<std::string> rowTitles(Inspector& ui) {
    const std::vector<std::string> known = {"Email alerts",
                                            "If Vestagon is silenced",
                                            "Web vault",
                                            "Video and location",
                                            "Watched files and apps",
                                            "Alarm",
                                            "Schedule",
                                            "Unlock log",
                                            "Check in when you come back",
                                            "Account",
                                            "Turn Vestagon on from your iPhone"};
    std::vector<std::string> titles;
    for (const auto& t : ui.texts()) {
        if (t.find("unconfirmed unlock") != std::string::npos || t.rfind("Update", 0) == 0 ||
            t.rfind("Vestagon 1", 0) == 0)
            titles.push_back(t);
        for (const auto& k : known)
            if (t == k) titles.push_back(t);
    }
    return titles;
}

/// The block of that explicit identity.
const Node* block(Inspector& ui, const std::string& id) {
    return ui.find([&](const Node& n) { return n.identity.ends_with("/#" + id); });
}

HomeLayout::State fullState() {
    return {.armed = false,
            .unlockCount = 2,
            .alerts = "On",
            .vault = "Shared",
            .capture = "Video",
            .showsWatched = true,
            .watched = "2 items",
            .silenced = "On, with photo",
            .alarm = "Off",
            .schedule = "3 times",
            .unlockLog = true,
            .checkInMinutes = 15,
            .account = "ann@example.com",
            .updates = vestagon::UpdateWording::Row{"Update to 1.2", "Ready to install", true},
            .phoneTurnOnSoon = true,
            .advancedView = true,
            .help = true};
}

TEST(HomeLayoutTest, RowsShowByStateInTheirFixedOrder) {
    struct Case {
        const char* name;
        HomeLayout::State state;
        std::vector<std::string> rows;
    };
    HomeLayout::State few{.alerts = "Off", .vault = "Not set up", .account = "Not signed in"};
    HomeLayout::State one = few;
    one.unlockCount = 1;
    HomeLayout::State watchedNoDetail = few;
    watchedNoDetail.showsWatched = true;
    HomeLayout::State detailButHidden = few;
    detailButHidden.watched = "2 items";
    detailButHidden.unlockCount = -3;
    const Case cases[] = {
        {"every row",
         fullState(),
         {"2 unconfirmed unlocks", "Email alerts", "If Vestagon is silenced", "Web vault", "Video and location",
          "Watched files and apps", "Alarm", "Schedule", "Unlock log", "Check in when you come back", "Account",
          "Update to 1.2", "Turn Vestagon on from your iPhone"}},
        {"the three that always show", few, {"Email alerts", "Web vault", "Account"}},
        {"one unlock", one, {"1 unconfirmed unlock", "Email alerts", "Web vault", "Account"}},
        {"watched without detail", watchedNoDetail, {"Email alerts", "Web vault", "Watched files and apps", "Account"}},
        {"watched detail while hidden, negative count", detailButHidden, {"Email alerts", "Web vault", "Account"}},
    };
    for (const auto& c : cases) {
        platform::VirtualRuntime rt;
        ViewGraph graph([&] { return HomeLayout{c.state, {}, {}}; });
        Inspector ui(graph);
        EXPECT_EQ(rowTitles(ui), c.rows) << c.name;
    }
}

TEST(HomeLayoutTest, DetailsDotAndUpdateButtonFollowTheState) {
    platform::VirtualRuntime rt;
    HomeLayout::State state = fullState();
    ViewGraph graph([&] { return HomeLayout{state, {}, {}}; });
    Inspector ui(graph);
    for (const char* detail : {"On", "Shared", "Video", "2 items", "On, with photo", "Off", "3 times",
                               "ann@example.com", "Coming soon", "Ready to install"})
        EXPECT_TRUE(ui.hasText(detail)) << detail;
    const std::size_t dots = ui.components("SignalDot").size();
    EXPECT_TRUE(ui.button("Install"));
    EXPECT_FALSE(ui.button("Check now"));

    state.updates->canInstall = false;
    state.unlockCount = 0;
    graph.setNeedsRender();
    rt.runUntilIdle();
    EXPECT_TRUE(ui.button("Check now"));
    EXPECT_FALSE(ui.button("Install"));
    EXPECT_EQ(ui.components("SignalDot").size(), dots - 1) << "the red dot goes with the unlocks row";
    EXPECT_TRUE(block(ui, HomeLayout::updatesIdentity));
    EXPECT_TRUE(block(ui, HomeLayout::startAtLoginIdentity));
}

TEST(HomeLayoutTest, TheCardOfAGuardThatCannotSeeUnlocksSaysNobodyIsPhotographedAndWhy) {
    const std::string warning =
        "Vestagon can't see unlocks: no system bus. Until it can, nobody who unlocks is photographed.";
    struct Case {
        const char* name;
        bool armed;
        std::optional<std::string> blind;
        const char* card;  // the card's body
    };
    const Case cases[] = {
        {"on and blind", true, "no system bus", warning.c_str()},
        {"on and seeing", true, std::nullopt,
         "Lock your computer and step away. Anyone who unlocks it is photographed and filmed with this computer's "
         "camera."},
        {"off with a reason left over", false, "no system bus",
         "Turn it on, then lock your computer. If anyone unlocks it while you're away, you'll see who."},
    };
    for (const auto& c : cases) {
        platform::VirtualRuntime rt;
        HomeLayout::State s{.armed = c.armed, .blind = c.blind, .recordsVideo = true};
        ViewGraph graph([&] { return HomeLayout{s, {}, {}}; });
        Inspector ui(graph);
        const Node* card = ui.component("StatusCard");
        ASSERT_TRUE(card) << c.name;
        const auto texts = card->texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.card), texts.end()) << c.name << ": " << card->joinedText();
        // One sentence says who is photographed: nothing under the card says otherwise.
        int photographed = 0;
        for (const auto& text : ui.texts()) photographed += text.find("photographed") != std::string::npos;
        EXPECT_EQ(photographed, c.armed ? 1 : 0) << c.name;
    }
}

TEST(HomeLayoutTest, CardButtonSwitchNoteAndHelpFollowTheState) {
    struct Case {
        const char* name;
        bool armed, video, approval, help;
        std::optional<bool> advanced;
        const char* headline;
        const char* body;
        const char* button;
        const char* caption;
        const char* note;
    };
    const char* offBody =
        "Turn it on, then lock your computer. If anyone unlocks it while you're away, you'll see "
        "who.";
    const Case cases[] = {
        {"off, video on", false, true, false, true, true, "Vestagon is off.", offBody, "Turn on Vestagon",
         "Vestagon adds an autostart entry for your desktop.",
         "Linux doesn't let any app see a wrong password typed at the lock screen. Vestagon photographs and films "
         "whoever unlocks your computer while it's on."},
        {"on, photos only, needs approval", true, false, true, false, std::nullopt, "Vestagon is on.",
         "Lock your computer and step away. Anyone who unlocks it is photographed with this computer's camera.",
         "Turn Vestagon off\u2026", "Allow Vestagon's autostart entry in your desktop's startup settings.",
         "Linux doesn't let any app see a wrong password typed at the lock screen. Vestagon photographs whoever "
         "unlocks your computer while it's on."},
        {"on, filmed", true, true, false, true, false, "Vestagon is on.",
         "Lock your computer and step away. Anyone who unlocks it is photographed and filmed with this computer's "
         "camera.",
         "Turn Vestagon off\u2026", "Vestagon adds an autostart entry for your desktop.", nullptr},
    };
    for (const auto& c : cases) {
        platform::VirtualRuntime rt;
        HomeLayout::State s{.armed = c.armed,
                            .recordsVideo = c.video,
                            .loginNeedsApproval = c.approval,
                            .advancedView = c.advanced,
                            .help = c.help};
        ViewGraph graph([&] { return HomeLayout{s, {}, Text("NOTICE")}; });
        Inspector ui(graph);
        EXPECT_TRUE(ui.hasText(c.armed ? "ON" : "OFF")) << c.name;
        EXPECT_TRUE(ui.hasText(c.headline)) << c.name;
        EXPECT_TRUE(ui.hasText(c.body)) << c.name;
        EXPECT_TRUE(ui.button(c.button)) << c.name;
        EXPECT_FALSE(ui.isDisabled(c.button)) << c.name;
        EXPECT_TRUE(ui.hasText(c.caption)) << c.name;
        if (c.note) {
            EXPECT_TRUE(ui.hasText(c.note)) << c.name;
        }
        EXPECT_TRUE(ui.hasText("NOTICE")) << c.name;
        EXPECT_EQ(ui.hasText("HELP"), c.help) << c.name;
        EXPECT_EQ(ui.button(HomeLayout::reportTitle) != nullptr, c.help) << c.name;
        EXPECT_EQ(block(ui, HomeLayout::viewIdentity) != nullptr, c.advanced.has_value()) << c.name;
        if (c.advanced) {
            const Node* advanced = ui.button("Advanced");
            const Node* simple = ui.button("Simple");
            ASSERT_TRUE(advanced && simple) << c.name;
            EXPECT_EQ((advanced->semantics.traits & traitSelected) != 0, *c.advanced) << c.name;
            EXPECT_EQ((simple->semantics.traits & traitSelected) != 0, !*c.advanced) << c.name;
        }
    }
}

TEST(HomeLayoutTest, ControlsCallTheirActionsAndTheSwitchesFollowOnlyTheState) {
    platform::VirtualRuntime rt;
    std::vector<std::string> calls;
    HomeLayout::Actions a;
    auto note = [&calls](std::string name) { return [&calls, name] { calls.push_back(name); }; };
    a.openHistory = note("history");
    a.openAlerts = note("alerts");
    a.openSilenced = note("silenced");
    a.openVault = note("vault");
    a.openCapture = note("capture");
    a.openWatched = note("watched");
    a.openAlarm = note("alarm");
    a.openSchedule = note("schedule");
    a.openUnlockLog = note("log");
    a.openAccount = note("account");
    a.turnOn = note("on");
    a.installUpdate = note("install");
    a.reportProblem = note("report");
    a.setCheckIn = [&calls](int m) { calls.push_back("checkIn " + std::to_string(m)); };
    a.setStartAtLogin = [&calls](bool on) { calls.push_back(on ? "login on" : "login off"); };
    a.setAdvancedView = [&calls](bool adv) { calls.push_back(adv ? "advanced" : "simple"); };
    ViewGraph graph([&] { return HomeLayout{fullState(), a, {}}; });
    Inspector ui(graph);
    for (const char* title :
         {"2 unconfirmed unlocks", "Email alerts", "If Vestagon is silenced", "Web vault", "Video and location",
          "Watched files and apps", "Alarm", "Schedule", "Unlock log", "Account", "Install", "Turn on Vestagon",
          "Report a problem\u2026", "5 min", "Advanced", "Simple"})
        EXPECT_TRUE(ui.press(title)) << title;
    EXPECT_EQ(ui.isOn(HomeLayout::startAtLoginTitle), false);
    EXPECT_TRUE(ui.flip(HomeLayout::startAtLoginTitle));
    rt.runUntilIdle();
    EXPECT_EQ(ui.isOn(HomeLayout::startAtLoginTitle), false) << "moves only with a new state";
    EXPECT_EQ(calls, (std::vector<std::string>{"history", "alerts", "silenced", "vault", "capture", "watched", "alarm",
                                               "schedule", "log", "account", "install", "on", "report", "checkIn 5",
                                               "advanced", "simple", "login on"}));
    EXPECT_FALSE(ui.press("Coming soon"));
}

}  // namespace
