// The login item: where the program may register from, the register and unregister rules, the autostart
// entry on disk, and the registration on each turn-on.
#include "Kestrane/upkeep/LoginItem.h"

#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/system/XdgAutostart.h"
#include "tests/support/FakeLoginItems.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

using platform::LoginItemStatus;
using vestagon::isInApplicationsFolder;
using vestagon::setLoginItem;
using vestagon::StartAtLoginOnArm;

namespace {

TEST(LoginItemTest, InstalledFoldersTable) {
    struct Case {
        const char* path;
        bool installed;
    };
    const Case cases[] = {
        {"/usr/bin/Vestagon", true},
        {"/usr/local/bin/Vestagon", true},
        {"/opt/vestagon/Vestagon", true},
        {"/home/ann/.local/bin/Vestagon", true},
        {"/home/ann/.local/../.local/bin/Vestagon", true},
        {"/home/ann/.localstuff/Vestagon", false},
        {"/home/ann/src/vestagon/build/release/Kestrane/app/Vestagon", false},
        {"/home/ann/Downloads/Vestagon", false},
        {"/usrlocal/Vestagon", false},
        {"/optional/Vestagon", false},
        {"/usr/../home/ann/Vestagon", false},
        {"/tmp/usr/bin/Vestagon", false},
        {"/home/bob/.local/bin/Vestagon", false},
        {"usr/bin/Vestagon", false},
        {"/usr/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isInApplicationsFolder(c.path, "/home/ann"), c.installed) << c.path;
    EXPECT_TRUE(isInApplicationsFolder("/home/ann/.local/bin/Vestagon", "/home/ann/"));
    EXPECT_FALSE(isInApplicationsFolder("/.local/bin/Vestagon", "/"));
    EXPECT_FALSE(isInApplicationsFolder("/.local/bin/Vestagon", ""));
}

TEST(LoginItemTest, RegisterAndUnregisterRules) {
    struct Case {
        const char* name;
        bool on;
        const char* program;
        LoginItemStatus status;
        bool works;
        bool answer;
        int registers, unregisters;
    };
    const Case cases[] = {
        {"on from a build tree", true, "/home/ann/build/Vestagon", LoginItemStatus::notRegistered, true, false, 0, 0},
        {"on, already enabled", true, "/usr/bin/Vestagon", LoginItemStatus::enabled, true, true, 0, 0},
        {"on, registers", true, "/usr/bin/Vestagon", LoginItemStatus::notRegistered, true, true, 1, 0},
        {"on, the write fails", true, "/usr/bin/Vestagon", LoginItemStatus::notRegistered, false, false, 1, 0},
        {"off, not registered", false, "/usr/bin/Vestagon", LoginItemStatus::notRegistered, true, true, 0, 0},
        {"off, awaiting approval", false, "/usr/bin/Vestagon", LoginItemStatus::requiresApproval, true, true, 0, 0},
        {"off, not found", false, "/usr/bin/Vestagon", LoginItemStatus::notFound, true, true, 0, 0},
        {"off, enabled", false, "/home/ann/build/Vestagon", LoginItemStatus::enabled, true, true, 0, 1},
        {"off, the removal fails", false, "/usr/bin/Vestagon", LoginItemStatus::enabled, false, false, 0, 1},
    };
    for (const auto& c : cases) {
        testsupport::FakeLoginItems items;
        items.current = c.status;
        items.registerWorks = items.unregisterWorks = c.works;
        EXPECT_EQ(setLoginItem(c.on, items, c.program, "/home/ann"), c.answer) << c.name;
        EXPECT_EQ(items.registers, c.registers) << c.name;
        EXPECT_EQ(items.unregisters, c.unregisters) << c.name;
    }
}

TEST(LoginItemTest, TheAutostartEntryRunsThisProgramAtLoginAndIsOnlyOursWhileUnchanged) {
    testsupport::TempDir dir;
    platform::XdgAutostart entry("/opt/My Apps/Vestagon", dir / "autostart");
    EXPECT_EQ(entry.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(entry.registerItem());
    EXPECT_EQ(entry.status(), LoginItemStatus::enabled);
    EXPECT_EQ(entry.entryPath(), dir / "autostart" / "com.quorix.vestagon.desktop");
    auto text = platform::stringFrom(*platform::readFile(entry.entryPath()).data);
    EXPECT_NE(text.find("Exec=\"/opt/My Apps/Vestagon\" --login-item\n"), std::string::npos) << text;
    // Another program's entry under our name (a copy elsewhere) is not this program's login item.
    platform::XdgAutostart other("/usr/bin/Vestagon", dir / "autostart");
    EXPECT_EQ(other.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(entry.unregisterItem());
    EXPECT_FALSE(std::filesystem::exists(entry.entryPath()));
    EXPECT_EQ(entry.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(platform::XdgAutostart("", dir.path()).status(), LoginItemStatus::notFound);
}

class StartAtLoginOnArmTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "standard.json");
    testsupport::FakeLoginItems items;
    bool installed = true;
    bool watchOn = true;
    platform::Published<bool> armed{false};

    std::unique_ptr<StartAtLoginOnArm> attach(bool withWatch = true) {
        auto observer = std::make_unique<StartAtLoginOnArm>(StartAtLoginOnArm::Context{
            .defaults = defaults,
            .watchDefaults = defaults,
            .watchIsOn = withWatch ? std::function<bool()>([this] { return watchOn; }) : nullptr,
            .registerItem =
                [this] {
                    return setLoginItem(true, items, installed ? "/usr/bin/Vestagon" : "/tmp/Vestagon", "/home/ann");
                },
            .itemEnabled = [this] { return items.current == LoginItemStatus::enabled; },
        });
        observer->attach(armed.publisher());
        return observer;
    }
    std::optional<platform::DefaultsValue> key(std::string_view name) const { return defaults->objectForKey(name); }
};

TEST_F(StartAtLoginOnArmTest, OnlyAnOffToOnChangeDuringTheRunRegisters) {
    armed = true;  // on at launch: not counted
    auto observer = attach();
    armed = true;
    EXPECT_EQ(items.registers, 0);
    EXPECT_FALSE(key("startAtLogin"));
    armed = false;
    armed = true;
    EXPECT_EQ(items.registers, 1);
    EXPECT_EQ(key("startAtLogin"), platform::DefaultsValue(true));
    EXPECT_EQ(key("watch.loginItemWhileOn"), platform::DefaultsValue(true));
    // The owner turned start-at-login off: the next turn-on registers again.
    (void)defaults->setBool("startAtLogin", false);
    items.current = LoginItemStatus::notRegistered;
    armed = false;
    armed = true;
    EXPECT_EQ(items.registers, 2);
    EXPECT_EQ(key("startAtLogin"), platform::DefaultsValue(true));
    // Already enabled: written again without registering.
    (void)defaults->setBool("startAtLogin", false);
    armed = false;
    armed = true;
    EXPECT_EQ(items.registers, 2);
    EXPECT_EQ(key("startAtLogin"), platform::DefaultsValue(true));
}

TEST_F(StartAtLoginOnArmTest, WritesNothingWhenNotInstalledOrWhenTheRegistrationFails) {
    installed = false;
    auto observer = attach();
    armed = true;
    EXPECT_EQ(items.registers, 0);
    installed = true;
    items.registerWorks = false;
    armed = false;
    armed = true;
    EXPECT_EQ(items.registers, 1);
    EXPECT_FALSE(key("startAtLogin"));
    EXPECT_FALSE(key("watch.loginItemWhileOn"));
}

TEST_F(StartAtLoginOnArmTest, TheWatchKeyNeedsTheWatchOn) {
    watchOn = false;
    auto observer = attach();
    armed = true;
    EXPECT_EQ(key("startAtLogin"), platform::DefaultsValue(true));
    EXPECT_FALSE(key("watch.loginItemWhileOn"));
    auto noWatch = attach(false);
    armed = false;
    armed = true;
    EXPECT_FALSE(key("watch.loginItemWhileOn"));
}

}  // namespace
