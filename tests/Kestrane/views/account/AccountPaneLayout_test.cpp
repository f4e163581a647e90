// The advanced window's account pane: what shows signed out and in, with and without a deletion, and the
// agreement line.
#include <gtest/gtest.h>

#include "Kestrane/views/account/AccountPaneLayout.h"
#include "platform/ui/Inspector.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace platform::ui;
using vestagon::AccountPaneLayout;
using vestagon::AccountPaneState;
using vestagon::agreedLine;

const char* deletingNote = "Deleting your account. Vestagon keeps trying until your web vault data is gone.";

class AccountPaneTest : public testsupport::VirtualTimeTest {
protected:
    AccountPaneState state{.vault = "Off"};
    std::vector<std::string> calls;
    ViewGraph graph{[this] {
        auto call = [this](const char* name) { return [this, name] { calls.emplace_back(name); }; };
        return AccountPaneLayout{state,
                                 {call("signIn"), call("openVault"), call("signOut"), call("delete")},
                                 TextField("Ann's Laptop", Binding<std::string>::constant("Studio"))};
    }};
    Inspector ui{graph};
};

TEST_F(AccountPaneTest, TheRowsAndActionsFollowTheAccountAndTheDeletion) {
    struct Case {
        const char* name;
        std::optional<std::string> email;
        std::optional<std::string> provider;
        bool deleting;
        std::vector<std::string> buttons;  // of Sign in, Open web vault, Sign out, Delete account
        bool note;
    };
    const Case cases[] = {
        {"signed out", std::nullopt, std::nullopt, false, {"Sign in"}, false},
        {"signed out, deleting", std::nullopt, std::nullopt, true, {"Sign in"}, true},
        {"signed in",
         "ann@example.com",
         "Signed in with Apple",
         false,
         {"Open web vault", "Sign out", "Delete account"},
         false},
        {"signed in, deleting", "ann@example.com", "Signed in with Apple", true, {"Open web vault"}, true},
    };
    for (const auto& c : cases) {
        state.email = c.email;
        state.provider = c.provider;
        state.deleting = c.deleting;
        graph.setNeedsRender();
        std::vector<std::string> shown;
        for (const char* b : {"Sign in", "Open web vault", "Sign out", "Delete account"})
            if (ui.button(b)) shown.emplace_back(b);
        EXPECT_EQ(shown, c.buttons) << c.name;
        EXPECT_EQ(ui.hasText(deletingNote), c.note) << c.name;
        EXPECT_TRUE(ui.hasText(c.email.value_or("Not signed in"))) << c.name;
        EXPECT_EQ(ui.hasText("Signed in with Apple"), c.provider.has_value()) << c.name;
        for (const char* always : {"Signed in", "Web vault", "Off", "This computer", "This computer's name"})
            EXPECT_TRUE(ui.hasText(always)) << c.name << ": " << always;
        EXPECT_TRUE(ui.field("Ann's Laptop")) << c.name;
    }
}

TEST_F(AccountPaneTest, TheControlsCallTheirActions) {
    ASSERT_TRUE(ui.press("Sign in"));
    state.email = "ann@example.com";
    graph.setNeedsRender();
    ASSERT_TRUE(ui.press("Open web vault"));
    ASSERT_TRUE(ui.press("Sign out"));
    ASSERT_TRUE(ui.press("Delete account"));
    EXPECT_EQ(calls, (std::vector<std::string>{"signIn", "openVault", "signOut", "delete"}));
    EXPECT_EQ(ui.colorOf("Delete account"), vestagon::Theme::danger);
}

TEST_F(AccountPaneTest, AnEmptyVaultWordAndNoProviderOrAgreementShowNothingThere) {
    state.email = "ann@example.com";
    state.vault = "";
    EXPECT_FALSE(ui.textContaining("Signed in with"));
    EXPECT_FALSE(ui.textContaining("You agreed"));
    EXPECT_TRUE(ui.button("Open web vault"));
    EXPECT_EQ(ui.components("ValueText").size(), 1u) << "the empty word keeps its place";
    state.agreed = "You agreed to the terms (version 1) on today.";
    graph.setNeedsRender();
    EXPECT_TRUE(ui.hasText(*state.agreed));
}

TEST(AgreedLineTest, NeedsBothValuesAndKeepsAnEmptyVersion) {
    vestagon::ScopedTextLocale locale{"en_GB", "Europe/London"};
    const auto at = platform::Date::fromSince1970(1'791'366'060);  // 2026-10-07 09:41 UTC
    EXPECT_EQ(agreedLine(std::nullopt, at), std::nullopt);
    EXPECT_EQ(agreedLine(std::string("2026-10-07.2"), std::nullopt), std::nullopt);
    EXPECT_EQ(agreedLine(std::string("2026-10-07.2"), at),
              "You agreed to the terms (version 2026-10-07.2) on 7 October 2026 at 10:41.");
    EXPECT_EQ(agreedLine(std::string(""), at), "You agreed to the terms (version ) on 7 October 2026 at 10:41.");
}

}  // namespace
