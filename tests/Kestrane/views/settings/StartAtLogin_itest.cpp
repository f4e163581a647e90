// The home view's start-at-login switch against the real autostart entry in a private folder: the entry is
// written and removed, a write that fails leaves the switch on the entry's real state, and a copy run from a
// build folder says why it adds none.
#include <gtest/gtest.h>

#include <fstream>

#include "Kestrane/upkeep/LoginItem.h"
#include "platform/system/InstalledCopy.h"
#include "platform/system/XdgAutostart.h"
#include "tests/Kestrane/views/settings/SettingsTest.h"

namespace {

using namespace platform::ui;
using vestagon::HomeLayout;

class StartAtLoginTest : public settingstest::SettingsTest {
protected:
    // An installed program, as the entry names it; nothing runs it.
    std::filesystem::path program = "/usr/bin/Vestagon";
    const std::filesystem::path homeFolder = "/home/nobody";

    /// The home view over the autostart entry in `folder`.
    std::unique_ptr<ViewGraph> openOver(const std::filesystem::path& folder) {
        return std::make_unique<ViewGraph>([this, folder] {
            vestagon::HomeView view = home();
            view.parts.setLoginItem = [this, folder](bool on) {
                platform::XdgAutostart entry(program, folder);
                return vestagon::setLoginItem(on, entry, program, homeFolder);
            };
            view.parts.loginItemEnabled = [this, folder] {
                return platform::XdgAutostart(program, folder).status() == platform::LoginItemStatus::enabled;
            };
            view.parts.place = platform::programPlace(program, homeFolder);
            return view;
        });
    }
};

TEST_F(StartAtLoginTest, TheSwitchWritesAndRemovesTheAutostartEntry) {
    startStore(false, false);
    const auto folder = dir / "config" / "autostart";
    auto graph = openOver(folder);
    Inspector ui(*graph);
    ui.root();
    rt.runUntilIdle();
    EXPECT_EQ(ui.isOn(HomeLayout::startAtLoginTitle), false);

    ASSERT_TRUE(ui.flip(HomeLayout::startAtLoginTitle));
    rt.runUntilIdle();
    platform::XdgAutostart entry(program, folder);
    EXPECT_EQ(entry.status(), platform::LoginItemStatus::enabled);
    EXPECT_NE(entry.entryText().find("/usr/bin/Vestagon --login-item"), std::string::npos);
    EXPECT_EQ(ui.isOn(HomeLayout::startAtLoginTitle), true);

    ASSERT_TRUE(ui.flip(HomeLayout::startAtLoginTitle));
    rt.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(entry.entryPath()));
    EXPECT_EQ(ui.isOn(HomeLayout::startAtLoginTitle), false);

    // An entry written meanwhile by someone else is what the switch shows when the view comes back.
    ASSERT_TRUE(entry.registerItem());
    graph = openOver(folder);
    Inspector again(*graph);
    again.root();
    rt.runUntilIdle();
    EXPECT_EQ(again.isOn(HomeLayout::startAtLoginTitle), true);
    EXPECT_TRUE(defaults->boolForKey("startAtLogin"));
}

TEST_F(StartAtLoginTest, AWriteThatFailsLeavesTheSwitchOnTheRealState) {
    startStore(false, false);
    // A file where the folder should be: no entry can be written there (also not by root).
    const auto folder = dir / "autostart";
    std::ofstream(folder) << "not a folder";
    auto graph = openOver(folder);
    Inspector ui(*graph);
    ui.root();
    rt.runUntilIdle();
    ASSERT_TRUE(ui.flip(HomeLayout::startAtLoginTitle));
    rt.runUntilIdle();
    EXPECT_EQ(platform::XdgAutostart(program, folder).status(), platform::LoginItemStatus::notRegistered);
    EXPECT_FALSE(defaults->boolForKey("startAtLogin"));
    EXPECT_EQ(ui.isOn(HomeLayout::startAtLoginTitle), false);
}

TEST_F(StartAtLoginTest, ACopyRunFromABuildFolderSaysWhyTheSwitchGoesBackOff) {
    startStore(false, false);
    const auto folder = dir / "config" / "autostart";
    program = "/home/nobody/vestagon/build/dev/Kestrane/app/Vestagon";
    auto graph = openOver(folder);
    Inspector ui(*graph);
    ui.root();
    rt.runUntilIdle();
    EXPECT_TRUE(ui.hasText(HomeLayout::notInstalledCaption));
    EXPECT_FALSE(ui.hasText("Vestagon adds an autostart entry for your desktop."));

    ASSERT_TRUE(ui.flip(HomeLayout::startAtLoginTitle));
    rt.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(ui.isOn(HomeLayout::startAtLoginTitle), false);
    EXPECT_TRUE(ui.hasText(HomeLayout::notInstalledCaption)) << "the switch went back off: the window says why";

    // The same copy installed below ~/.local/ adds its entry, and the caption says that it does.
    program = homeFolder / ".local/lib/vestagon/Vestagon";
    graph = openOver(folder);
    Inspector installed(*graph);
    installed.root();
    rt.runUntilIdle();
    EXPECT_TRUE(installed.hasText("Vestagon adds an autostart entry for your desktop."));
    ASSERT_TRUE(installed.flip(HomeLayout::startAtLoginTitle));
    rt.runUntilIdle();
    EXPECT_EQ(installed.isOn(HomeLayout::startAtLoginTitle), true);
}

}  // namespace
