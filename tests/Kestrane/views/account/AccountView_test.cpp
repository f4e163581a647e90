// The account sheet: what shows signed out and in, the name field's rules, the appearance choice, the
// agreement line, and sign-out and deletion behind the owner proof.
#include <gtest/gtest.h>

#include "Kestrane/views/account/AccountLayout.h"
#include "Kestrane/views/account/AccountView.h"
#include "platform/system/ComputerName.h"
#include "shared/TextLocale.h"
#include "tests/Kestrane/views/account/AccountViewsTest.h"

namespace {

using namespace platform::ui;
using vestagon::AccountView;

const char* signOut = "Sign out";
const char* deleteAccount = "Delete account";
const char* agreedAt = "You agreed to the terms (version 2026-10-07.2) on October 7, 2026 at 9:41\u202fAM.";
constexpr double tapAt = 1'791'366'060;  // 2026-10-07 09:41 UTC, seconds since 1970

class AccountViewTest : public accountviewstest::AccountViewsTest {
protected:
    platform::ScopedComputerName name{[] { return std::optional<std::string>("Ann's Laptop"); }};
    vestagon::ScopedTextLocale locale{"en_US", "UTC"};
    vestagon::AppearanceSetting appearance{defaults};
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open(bool armed = false, bool biometrics = false) {
        start(biometrics, false, armed);
        if (!account) makeAccount();
        graph = graphOf([this] { return AccountView{account, terms, defaults, &appearance, apple}; });
        ui = std::make_unique<Inspector>(*graph);
        settle();
    }
    std::string field() { return ui->field("Ann's Laptop")->as<TextFieldData>().text.get(); }
    void type(const std::string& text) {
        ASSERT_TRUE(ui->type("Ann's Laptop", text));
        rt.runUntilIdle();
    }
};

TEST_F(AccountViewTest, SignedOutShowsTheChoicesAndNoAccountButtons) {
    open();
    defaults->setDouble("agreement.at", tapAt);
    EXPECT_TRUE(ui->hasText("Account"));
    EXPECT_TRUE(ui->button("Continue with email"));
    EXPECT_FALSE(ui->button(signOut));
    EXPECT_FALSE(ui->button(deleteAccount));
    graph->setNeedsRender();
    ASSERT_TRUE(ui->textContaining("You agreed"));
    EXPECT_EQ(ui->textContaining("You agreed")->as<TextData>().text, agreedAt);
    for (const char* link : {"Terms of Service", "Privacy Policy", "Help and contact"})
        ASSERT_TRUE(ui->press(link)) << link;
    EXPECT_EQ(opened, (std::vector<std::string>{"https://vestagon.app/terms", "https://vestagon.app/privacy",
                                                vestagon::supportURL().absoluteString()}));
}

TEST_F(AccountViewTest, SignedInShowsTheAddressAndTheProviderAndSwitchesBackOnSignOut) {
    open();
    signIn("google");
    EXPECT_TRUE(ui->hasText("owner@example.com"));
    EXPECT_TRUE(ui->hasText("Signed in with Google"));
    EXPECT_TRUE(ui->button(signOut));
    EXPECT_TRUE(ui->button(deleteAccount));
    EXPECT_FALSE(ui->button("Continue with email"));

    ASSERT_TRUE(ui->press(signOut));
    EXPECT_FALSE(account->isSignedIn()) << "at once while the guard is off";
    EXPECT_TRUE(touch.reasons.empty());
    EXPECT_TRUE(ui->button("Continue with email"));
}

TEST_F(AccountViewTest, TheAgreementLineNeedsBothValues) {
    struct Case {
        const char* name;
        std::optional<std::string> version;
        std::optional<double> at;
        bool shown;
    };
    const Case cases[] = {
        {"both", "2026-10-07.2", tapAt, true},       {"no time", "2026-10-07.2", std::nullopt, false},
        {"a time of 0", "2026-10-07.2", 0.0, false}, {"a time below 0", "2026-10-07.2", -5.0, false},
        {"no version", std::nullopt, tapAt, false},
    };
    open();
    for (const auto& c : cases) {
        defaults->removeObjectForKey("agreement.version");
        defaults->removeObjectForKey("agreement.at");
        if (c.version) defaults->setString("agreement.version", *c.version);
        if (c.at) defaults->setDouble("agreement.at", *c.at);
        graph->setNeedsRender();
        EXPECT_EQ(ui->textContaining("You agreed to the terms") != nullptr, c.shown) << c.name;
    }
}

TEST_F(AccountViewTest, TheNameIsCutAtFortyCharactersAndSavedOnReturn) {
    open();
    EXPECT_EQ(field(), "Ann's Laptop");
    type(std::string(45, 'a'));
    EXPECT_EQ(field(), std::string(40, 'a'));
    EXPECT_FALSE(defaults->objectForKey("device.name")) << "nothing saved per keystroke";

    // A family of four is one character of several scalars.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    type(std::string(39, 'b') + family + "c");
    EXPECT_EQ(field(), std::string(39, 'b') + family);

    type("  Studio Mac\t");
    ASSERT_TRUE(ui->submit("Ann's Laptop"));
    rt.runUntilIdle();
    EXPECT_EQ(defaults->stringForKey("device.name"), "Studio Mac");
    EXPECT_EQ(field(), "Studio Mac");

    // Emptied, or the computer's own name: the key goes and the field shows the computer's name.
    for (const char* typed : {"", "Ann's Laptop"}) {
        defaults->setString("device.name", "Studio Mac");
        type(typed);
        ASSERT_TRUE(ui->submit("Ann's Laptop"));
        rt.runUntilIdle();
        EXPECT_FALSE(defaults->objectForKey("device.name")) << typed;
        EXPECT_EQ(field(), "Ann's Laptop") << typed;
    }
}

TEST_F(AccountViewTest, ClosingTheSheetSavesTheTypedName) {
    open();
    type("Kitchen Mac");
    graph.reset();
    EXPECT_EQ(defaults->stringForKey("device.name"), "Kitchen Mac");
}

TEST_F(AccountViewTest, ChoosingDarkStoresItAndRecoloursTheSheetAtOnce) {
    open();
    EXPECT_EQ(ui->text("Account")->env->colorScheme, ColorScheme::light);
    ASSERT_TRUE(ui->choose("Appearance", "Dark"));
    rt.runUntilIdle();
    EXPECT_EQ(defaults->stringForKey("appearance"), "dark");
    EXPECT_EQ(ui->text("Account")->env->colorScheme, ColorScheme::dark);
}

TEST_F(AccountViewTest, SignOutWhileOnGoesThroughTheGateAndCancellingKeepsTheSession) {
    open(true, true);
    signIn();
    touch.replies = {platform::BiometricReply::failed(platform::BiometricError::userCancel)};
    ASSERT_TRUE(ui->press(signOut));
    settle();
    EXPECT_EQ(touch.reasons, std::vector<std::string>{"Sign out of Vestagon"});
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("To sign out while Vestagon is on."));
    EXPECT_TRUE(ui->sheet().pressShortcut("escape"));
    settle();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(account->isSignedIn());

    // A passed fingerprint signs out without the sheet.
    ASSERT_TRUE(ui->press(signOut));
    settle();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_FALSE(account->isSignedIn());
}

TEST_F(AccountViewTest, DeletionIsConfirmedThenProvedEvenWhileOff) {
    answers["/api/account/delete"] = {{200, "{}", 30}};
    open(false, false);
    signIn();

    // Dismissing the dialog does nothing.
    ASSERT_TRUE(ui->press(deleteAccount));
    ASSERT_TRUE(ui->alert());
    EXPECT_EQ(ui->alert()->title, AccountView::confirmTitle);
    EXPECT_EQ(ui->alert()->message, AccountView::confirmMessage);
    ui->alert()->dismiss();
    settle();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(store->proofs.get().empty());

    // Confirmed without usable Touch ID: the gate's sheet at once; the PIN starts the deletion.
    ASSERT_TRUE(ui->press(deleteAccount));
    ASSERT_TRUE(ui->pressAlertButton(deleteAccount));
    settle();
    ASSERT_TRUE(ui->hasSheet());
    Inspector sheet = ui->sheet();
    EXPECT_TRUE(sheet.hasText("To delete your account."));
    EXPECT_FALSE(account->deletionPending.get());
    enter(sheet, "", "123456");
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(account->deletionPending.get());

    // While it runs: the card in place of both buttons, the signed-in card kept.
    EXPECT_TRUE(ui->hasText("Deleting your account"));
    EXPECT_TRUE(ui->hasText(vestagon::AccountLayout::deletingNote));
    EXPECT_TRUE(ui->hasText("owner@example.com"));
    EXPECT_FALSE(ui->button(signOut));
    EXPECT_FALSE(ui->button(deleteAccount));
    rt.advance(31);
    rt.runUntilIdle();
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_FALSE(ui->hasText("Deleting your account"));
    EXPECT_TRUE(ui->button("Continue with email"));
}

TEST_F(AccountViewTest, APassedFingerprintStartsTheDeletionWithoutTheSheet) {
    answers["/api/account/delete"] = {{200, "{}", 30}};
    open(false, true);
    signIn();
    ASSERT_TRUE(ui->press(deleteAccount));
    ASSERT_TRUE(ui->pressAlertButton(deleteAccount));
    settle();
    EXPECT_EQ(touch.reasons, std::vector<std::string>{"Delete your Vestagon account"});
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(account->deletionPending.get());
}

}  // namespace
