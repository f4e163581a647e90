// The tray menu as a pure function of its inputs, and where each item leads.
#include "Kestrane/app/MenuContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using vestagon::MenuContent;
using vestagon::ViewMode;

namespace {

std::vector<std::string> titles(const MenuContent& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items()) out.push_back(item.divider ? "—" : item.title);
    return out;
}

/// Actions that each write their name to `ran`.
MenuContent::Actions recording(std::vector<std::string>& ran) {
    auto record = [&ran](std::string what) { return [&ran, what] { ran.push_back(what); }; };
    return {
        .turnOn = record("turnOn"),
        .requestTurnOff = record("turnOff"),
        .openUnlocks = record("unlocks"),
        .openFullWindow = record("full"),
        .openWebVault = record("vault"),
        .openSettings = record("settings"),
        .showWhatsNew = record("whatsNew"),
        .checkForUpdates = record("install"),
        .userUpdateCheck = record("check"),
        .reportProblem = record("report"),
        .quit = record("quit"),
    };
}

TEST(MenuContentTest, ItemsTable) {
    struct Case {
        const char* name;
        MenuContent::State state;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"off, nothing kept, advanced",
         {},
         {"Vestagon is off", "Turn on Vestagon", "—", "Unlocks…", "Open full window…", "Open web vault…", "Settings…",
          "Check for updates…", "Report a problem…", "—", "Quit Vestagon"}},
        {"on, three kept, simple, an update waits, What's New",
         {.armed = true,
          .events = 3,
          .viewMode = ViewMode::simple,
          .updateAvailable = "2.1",
          .whatsNewAvailable = true},
         {"Vestagon is on", "Turn Vestagon off…", "—", "Unconfirmed unlocks (3)…", "Open web vault…", "Settings…",
          "What's new…", "Update available: install…", "Report a problem…", "—", "Quit Vestagon…"}},
        {"an update that installs at the next lock",
         {.armed = true, .updateAvailable = "2.1", .installsAtLock = true},
         {"Vestagon is on", "Turn Vestagon off…", "—", "Unlocks…", "Open full window…", "Open web vault…", "Settings…",
          "Update ready: installs next time your computer is locked", "Report a problem…", "—", "Quit Vestagon…"}},
        {"on, but unlocks can't be seen: the state says so, and why",
         {.armed = true, .blind = "no system bus"},
         {"Vestagon is on but can't see unlocks", "Why: no system bus", "Turn Vestagon off…", "—", "Unlocks…",
          "Open full window…", "Open web vault…", "Settings…", "Check for updates…", "Report a problem…", "—",
          "Quit Vestagon…"}},
        {"off, with a reason left over: plain off",
         {.blind = "no system bus"},
         {"Vestagon is off", "Turn on Vestagon", "—", "Unlocks…", "Open full window…", "Open web vault…", "Settings…",
          "Check for updates…", "Report a problem…", "—", "Quit Vestagon"}},
        {"an empty update version reads as none",
         {.updateAvailable = "", .installsAtLock = true},
         {"Vestagon is off", "Turn on Vestagon", "—", "Unlocks…", "Open full window…", "Open web vault…", "Settings…",
          "Check for updates…", "Report a problem…", "—", "Quit Vestagon"}},
    };
    for (const auto& c : cases) EXPECT_EQ(titles(MenuContent{c.state, {}}), c.items) << c.name;
}

TEST(MenuContentTest, TheFirstLineIsPlainTextAndEachItemRunsItsAction) {
    std::vector<std::string> ran;
    const auto actions = recording(ran);
    struct Case {
        const char* name;
        MenuContent::State state;
        std::string title;
        std::string action;
    };
    const Case cases[] = {
        {"turn on", {}, "Turn on Vestagon", "turnOn"},
        {"turn off", {.armed = true}, "Turn Vestagon off…", "turnOff"},
        {"unlocks", {.events = 2}, "Unconfirmed unlocks (2)…", "unlocks"},
        {"full window", {}, "Open full window…", "full"},
        {"web vault", {}, "Open web vault…", "vault"},
        {"settings", {}, "Settings…", "settings"},
        {"what's new", {.whatsNewAvailable = true}, "What's new…", "whatsNew"},
        {"no update: the owner's own check", {}, "Check for updates…", "check"},
        {"an install that waits in the bridge", {.installWaits = true}, "Check for updates…", "install"},
        {"an update that waits", {.updateAvailable = "2"}, "Update available: install…", "install"},
        {"report", {}, "Report a problem…", "report"},
        {"quit", {}, "Quit Vestagon", "quit"},
    };
    for (const auto& c : cases) {
        ran.clear();
        MenuContent menu{c.state, actions};
        auto items = menu.items();
        EXPECT_TRUE(items.front().disabled) << c.name;
        auto it = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.title == c.title; });
        ASSERT_NE(it, items.end()) << c.name;
        it->action();
        EXPECT_EQ(ran, std::vector<std::string>{c.action}) << c.name;
    }
    // An unset action does nothing, and the other items keep theirs.
    ran.clear();
    auto partial = actions;
    partial.openWebVault = nullptr;
    for (const auto& item : MenuContent{{}, partial}.items())
        if (item.action) item.action();
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "vault"), 0);
    for (const char* other : {"turnOn", "unlocks", "full", "settings", "check", "report", "quit"})
        EXPECT_EQ(std::count(ran.begin(), ran.end(), other), 1) << other;
}

TEST(MenuContentTest, AnItemTheTrayKeepsAcrossAChangeDoesWhatItDidBefore) {
    // The tray keeps an item's entry across a rebuild while its name (its id, or else its title) stays: the
    // entry must then still do what it did. A table of states the menu passes between.
    std::vector<std::string> ran;
    const auto actions = recording(ran);
    const MenuContent::State states[] = {
        {},
        {.armed = true, .events = 1},
        {.armed = true, .blind = "no camera", .events = 2, .installWaits = true},
        {.events = 3, .updateAvailable = "2.1", .whatsNewAvailable = true},
        {.armed = true, .updateAvailable = "2.1", .installsAtLock = true},
    };
    auto byName = [&](const MenuContent::State& state) {
        std::map<std::string, std::string> runs;
        for (const auto& item : MenuContent{state, actions}.items()) {
            if (item.divider) continue;
            ran.clear();
            if (item.action) item.action();
            runs[item.id.empty() ? item.title : item.id] = ran.empty() ? "" : ran.front();
        }
        return runs;
    };
    for (const auto& from : states) {
        for (const auto& to : states) {
            const auto before = byName(from);
            for (const auto& [name, runs] : byName(to)) {
                if (!before.contains(name)) continue;
                EXPECT_EQ(runs, before.at(name)) << name;
            }
        }
    }
    // An unlock changes the count in the title, not the item.
    EXPECT_EQ(byName({}).at("unlocks"), "unlocks");
    EXPECT_EQ(byName({.events = 1}).at("unlocks"), "unlocks");
}

}  // namespace
