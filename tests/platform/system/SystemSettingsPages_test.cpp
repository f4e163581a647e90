// The settings pages' addresses, the live pages on Linux and a test's installed pages.
#include <gtest/gtest.h>

#include "platform/system/SystemSettingsPages.h"
#include "tests/support/FakeSystemSettingsPages.h"

namespace platform {
namespace {

TEST(SystemSettingsPages, EveryPageHasItsFixedAddress) {
    const std::pair<SettingsPage, const char*> table[] = {
        {SettingsPage::loginItems, "x-apple.systempreferences:com.apple.LoginItems-Settings.extension"},
        {SettingsPage::camera, "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"},
        {SettingsPage::notifications, "x-apple.systempreferences:com.apple.Notifications-Settings.extension"},
    };
    for (const auto& [page, text] : table) EXPECT_EQ(settingsPageAddress(page), text);
}

TEST(SystemSettingsPages, LiveOpensNothingAndAnInstalledMakerWinsForItsScope) {
    const auto address = *settingsPageAddress(SettingsPage::camera);
    EXPECT_FALSE(makeSystemSettingsPages()->open(address));
    testsupport::FakeSystemSettingsPages* made = nullptr;
    {
        ScopedSystemSettingsPages scope([&made] {
            auto fake = std::make_unique<testsupport::FakeSystemSettingsPages>();
            made = fake.get();
            return fake;
        });
        auto pages = makeSystemSettingsPages();
        EXPECT_TRUE(pages->open(address));
        EXPECT_EQ(made->opened, std::vector<std::string>{address});
    }
    EXPECT_EQ(dynamic_cast<NoSystemSettingsPages*>(makeSystemSettingsPages().get()) != nullptr, true);
}

}  // namespace
}  // namespace platform
