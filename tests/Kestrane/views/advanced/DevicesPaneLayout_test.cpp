// The devices pane's layout: the rows of this computer and of the account by what the state holds, the
// other devices' reports or the empty card, and what each control calls.
#include <gtest/gtest.h>

#include <algorithm>

#include "Kestrane/views/advanced/DevicesPaneLayout.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "shared/Palette.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

namespace {

using namespace platform::ui;
using vestagon::DevicesPaneLayout;

// 2026-06-01 16:00 UTC, noon in New York.
const platform::Date noon = platform::Date::fromSince1970(1780329600);

class DevicesPaneLayoutTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
    std::vector<std::string> calls;
    DevicesPaneLayout::State state{.computerName = "Ann's Laptop", .version = "Vestagon 1.5", .now = noon};
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void show() {
        DevicesPaneLayout::Actions actions{[this] { calls.push_back("account"); }, [this] { calls.push_back("clear"); },
                                           [this] { calls.push_back("vault"); }};
        graph = std::make_unique<ViewGraph>([this, actions] { return View(DevicesPaneLayout{state, actions}); });
        ui = std::make_unique<Inspector>(*graph);
    }
};

TEST_F(DevicesPaneLayoutTest, TheRowsFollowTheState) {
    struct Case {
        const char* name;
        DevicesPaneLayout::State state;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    const DevicesPaneLayout::State base{.computerName = "Ann's Laptop", .version = "Vestagon", .now = noon};
    auto with = [&](auto change) {
        DevicesPaneLayout::State s = base;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"off, no check-in, signed out",
         base,
         {"Ann's Laptop", "Vestagon", "Off", "Not signed in"},
         {"Service check-in", "On", "Turn Vestagon on from your iPhone",
          "Your other devices signed in with the same email get a notice when this computer reports an unlock."}},
        {"on, a check-in 90 s ago",
         with([](auto& s) {
             s.armed = true;
             s.lastCheckIn = noon.adding(-90);
         }),
         {"On", "Service check-in", "1 minute ago"},
         {"Off"}},
        {"signed in",
         with([](auto& s) { s.email = "ann@example.com"; }),
         {"Signed in as ann@example.com",
          "Your other devices signed in with the same email get a notice when this computer reports an unlock."},
         {"Not signed in"}},
        {"the phone row",
         with([](auto& s) { s.phoneTurnOnSoon = true; }),
         {"Turn Vestagon on from your iPhone", "Coming soon"},
         {}},
    };
    for (const auto& c : cases) {
        state = c.state;
        show();
        for (const auto& text : c.shown) EXPECT_TRUE(ui->hasText(text)) << c.name << ": " << text;
        for (const auto& text : c.absent) EXPECT_FALSE(ui->hasText(text)) << c.name << ": " << text;
        // Only the account row opens anything; it does so signed in or not.
        EXPECT_FALSE(ui->button("Name")) << c.name;
        EXPECT_FALSE(ui->button("Turn Vestagon on from your iPhone")) << c.name;
        calls.clear();
        EXPECT_TRUE(ui->press("Account")) << c.name;
        EXPECT_EQ(calls, std::vector<std::string>{"account"}) << c.name;
    }
}

TEST_F(DevicesPaneLayoutTest, NoReportsShowTheEmptyCardWithoutClearOrTheVaultButton) {
    show();
    EXPECT_TRUE(ui->hasText(DevicesPaneLayout::nothingReported));
    EXPECT_EQ(ui->fontOf(DevicesPaneLayout::nothingReported), Font(vestagon::Theme::subheadFont));
    EXPECT_EQ(ui->colorOf(DevicesPaneLayout::nothingReported), Color(vestagon::Theme::inkSoft));
    EXPECT_FALSE(ui->button("Clear"));
    EXPECT_FALSE(ui->button(DevicesPaneLayout::vaultButton));
    EXPECT_FALSE(ui->textContaining("Any photos or videos they took"));
}

TEST_F(DevicesPaneLayoutTest, ReportsAreListedWithTheirTimesClearAndTheVaultButton) {
    const vestagon::DeviceNotice phone{"n1", "Ann's iPhone", "Vestagon was turned on on this computer.",
                                       noon.adding(-3600)};
    const vestagon::DeviceNotice pad{"n2", "Ann's iPad", "Someone unlocked your computer.", noon.adding(-86400)};
    // Two equal reports stay two rows.
    state.notices = {phone, pad, phone};
    show();
    EXPECT_FALSE(ui->hasText(DevicesPaneLayout::nothingReported));
    auto texts = ui->texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Ann's iPhone"), 2);
    EXPECT_TRUE(ui->hasText("Someone unlocked your computer."));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "today at 11:00\u202fAM"), 2);
    EXPECT_TRUE(ui->hasText("yesterday at 12:00\u202fPM"));
    EXPECT_TRUE(ui->textContaining("Any photos or videos they took are in your email alerts"));
    EXPECT_FALSE(ui->button("Ann's iPad")) << "a report opens nothing";

    EXPECT_TRUE(ui->press("Clear"));
    EXPECT_TRUE(ui->press(DevicesPaneLayout::vaultButton));
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "vault"}));
}

}  // namespace
