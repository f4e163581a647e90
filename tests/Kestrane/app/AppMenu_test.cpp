// The tray bound to the store and the program's hooks: what "Open web vault…" does when the browser starts,
// and what it tells the person once none did.
#include "Kestrane/app/AppMenu.h"

#include <gtest/gtest.h>

#include "tests/support/StoreTestBed.h"

namespace {

using vestagon::AppMenu;

class AppMenuTest : public testsupport::StoreTestBed {
protected:
    testsupport::TempDir prefs;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(prefs / "standard.json");
};

TEST_F(AppMenuTest, TheWebVaultItemTellsThePersonWhenNoBrowserStarted) {
    struct Case {
        const char* name;
        bool browserStarts;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"a browser started", true, {}},
        {"no browser", false, {"Open web vault: Couldn't open your browser. Try again."}},
    };
    launchStore();
    for (const auto& c : cases) {
        std::vector<std::string> opened, told;
        std::function<void(bool)> answer;
        AppMenu menu(
            store, nullptr, defaults,
            {.webVaultURL = [] { return std::optional<std::string>("https://vestagon.test/vault"); },
             .openURL =
                 [&](const std::string& url, std::function<void(bool)> started) {
                     opened.push_back(url);
                     answer = std::move(started);
                 },
             .tell = [&](const std::string& item, const std::string& line) { told.push_back(item + ": " + line); }});
        menu.content().actions.openWebVault();
        EXPECT_EQ(opened, std::vector<std::string>{"https://vestagon.test/vault"}) << c.name;
        EXPECT_TRUE(told.empty()) << c.name << ": nothing is told before the browser's answer";
        ASSERT_TRUE(answer) << c.name;
        answer(c.browserStarts);
        EXPECT_EQ(told, c.told) << c.name;
    }
}

}  // namespace
