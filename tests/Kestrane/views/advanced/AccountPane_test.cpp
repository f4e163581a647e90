// The account pane over a store on virtual time: the state it gives the layout, sign-out and deletion
// behind the owner proof, the deletion dialog, the sign-in sheet, the vault page, and the name field.
#include <gtest/gtest.h>

#include "Kestrane/views/account/AccountView.h"
#include "Kestrane/views/advanced/AccountPane.h"
#include "platform/system/ComputerName.h"
#include "shared/TextLocale.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using vestagon::AccountFacts;
using vestagon::AccountPane;
using vestagon::AccountPaneState;
using Purpose = vestagon::KestraneStore::OwnerPurpose;

const char* deleteAccount = "Delete account";
constexpr double agreedAt = 1'791'366'060;  // 2026-10-07 09:41 UTC

TEST(AccountPaneStateTest, SignedOutSignedInAndTheAgreement) {
    vestagon::ScopedTextLocale locale("en_US", "UTC");
    testsupport::TempDir dir;
    auto defaults = platform::Defaults::atPath(dir / "defaults.json");

    auto s = vestagon::accountPaneState({.providerLabel = "Google", .vault = {.setUp = true, .saving = true}},
                                        *defaults);
    EXPECT_EQ(s, (AccountPaneState{.vault = "Off"})) << "signed out: no address, no provider, the vault off";

    s = vestagon::accountPaneState({.email = "ann@example.com",
                                    .providerLabel = "Google",
                                    .deletionPending = true,
                                    .vault = {.signedIn = true, .setupStarted = true}},
                                   *defaults);
    EXPECT_EQ(s.email, "ann@example.com");
    EXPECT_EQ(s.provider, "Signed in with Google");
    EXPECT_EQ(s.vault, "Not finished");
    EXPECT_TRUE(s.deleting);

    struct Case {
        const char* name;
        std::optional<double> at;
        bool shown;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false}, {"0", 0.0, false}, {"below 0", -5.0, false}, {"set", agreedAt, true}};
    defaults->setString("agreement.version", "2026-10-07.2");
    for (const auto& c : cases) {
        defaults->removeObjectForKey("agreement.at");
        if (c.at) defaults->setDouble("agreement.at", *c.at);
        auto agreed = vestagon::accountPaneState({}, *defaults).agreed;
        EXPECT_EQ(agreed.has_value(), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(agreed, "You agreed to the terms (version 2026-10-07.2) on October 7, 2026 at 9:41\u202fAM.");
        }
    }
}

class AccountPaneTest : public ownertest::OwnerProofTest {
protected:
    platform::ScopedComputerName computer{[] { return std::optional<std::string>("Ann's Laptop"); }};
    vestagon::ScopedTextLocale locale{"en_US", "UTC"};
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "pane-defaults.json");
    std::optional<std::string> email = "ann@example.com";
    int signOuts = 0;
    int deletions = 0;
    std::vector<std::string> opened;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open(bool armed = false, bool biometrics = false) {
        start(biometrics, false, armed);
        AccountPane::Sources s;
        s.observed = {store.get()};
        s.facts = [this] {
            return AccountFacts{.email = email, .providerLabel = "Google", .vault = {.signedIn = email.has_value()}};
        };
        s.defaults = defaults;
        s.signOut = [this] { ++signOuts; };
        s.deleteAccount = [this]() -> platform::Async<void> {
            ++deletions;
            co_return;
        };
        s.serviceURL = [] { return *platform::URL::parse("https://s.test/"); };
        s.signInSheet = [] { return Text("sign-in sheet"); };
        graph = std::make_unique<ViewGraph>([s] { return View(AccountPane{s}); });
        Environment env = graph->baseEnvironment();
        env.openURL = [this](const std::string& url) { opened.push_back(url); };
        graph->setBaseEnvironment(env);
        ui = std::make_unique<Inspector>(*graph);
        settle();
    }
    void TearDown() override {
        ui.reset();
        graph.reset();
        OwnerProofTest::TearDown();
    }
    void signOutPressed() {
        ASSERT_TRUE(ui->press("Sign out"));
        settle();
    }
    void deletionConfirmed() {
        ASSERT_TRUE(ui->press(deleteAccount));
        ASSERT_TRUE(ui->pressAlertButton(deleteAccount));
        settle();
    }
    std::string field() { return ui->field("Ann's Laptop")->as<TextFieldData>().text.get(); }
    void type(const std::string& text) {
        ASSERT_TRUE(ui->type("Ann's Laptop", text));
        rt.runUntilIdle();
    }
};

TEST_F(AccountPaneTest, SignedOutOffersSignInAndTheSheetClosesWithDone) {
    email = std::nullopt;
    open();
    EXPECT_TRUE(ui->hasText("Not signed in"));
    EXPECT_FALSE(ui->textContaining("Signed in with"));
    EXPECT_FALSE(ui->button("Sign out"));
    EXPECT_FALSE(ui->button("Open web vault"));
    ASSERT_TRUE(ui->press("Sign in"));
    settle();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("sign-in sheet"));
    EXPECT_TRUE(ui->sheet().press("Done"));
    settle();
    EXPECT_FALSE(ui->hasSheet());
}

TEST_F(AccountPaneTest, SignedInShowsTheProviderAndOpensTheVaultPage) {
    open();
    EXPECT_TRUE(ui->hasText("ann@example.com"));
    EXPECT_TRUE(ui->hasText("Signed in with Google"));
    ASSERT_TRUE(ui->press("Open web vault"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://s.test/vault"});
}

TEST_F(AccountPaneTest, SignOutWhileOffHappensAtOnceWithoutAProof) {
    open(false, true);
    signOutPressed();
    EXPECT_EQ(signOuts, 1);
    EXPECT_TRUE(touch.reasons.empty());
    EXPECT_FALSE(ui->hasSheet());
}

TEST_F(AccountPaneTest, SignOutWhileOnWaitsForTheFingerprintOrTheGate) {
    open(true, true);
    // A cancelled fingerprint: the gate asks; cancelling it signs nothing out.
    touch.replies = {platform::BiometricReply::failed(platform::BiometricError::userCancel)};
    signOutPressed();
    EXPECT_EQ(touch.reasons, std::vector<std::string>{"Sign out of Vestagon"});
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("To sign out while Vestagon is on."));
    EXPECT_EQ(signOuts, 0);
    EXPECT_TRUE(ui->sheet().pressShortcut("escape"));
    settle();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_EQ(signOuts, 0);

    // The gate's proof signs out once the sheet has gone.
    touch.replies = {platform::BiometricReply::failed(platform::BiometricError::userCancel)};
    signOutPressed();
    ASSERT_TRUE(ui->hasSheet());
    Inspector sheet = ui->sheet();
    enter(sheet, "", "123456");
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_EQ(signOuts, 1);

    // A passed fingerprint signs out without the sheet.
    signOutPressed();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_EQ(signOuts, 2);
}

TEST_F(AccountPaneTest, TheDialogsCancelDoesNothing) {
    open(false, true);
    ASSERT_TRUE(ui->press(deleteAccount));
    ASSERT_TRUE(ui->alert());
    EXPECT_EQ(ui->alert()->title, vestagon::AccountView::confirmTitle);
    EXPECT_EQ(ui->alert()->message, vestagon::AccountView::confirmMessage);
    ASSERT_TRUE(ui->pressAlertButton("Cancel"));
    settle();
    EXPECT_FALSE(ui->alert());
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(touch.reasons.empty());
    EXPECT_EQ(deletions, 0);

    // Dismissed the platform's way: nothing either.
    ASSERT_TRUE(ui->press(deleteAccount));
    ui->alert()->dismiss();
    settle();
    EXPECT_FALSE(ui->alert());
    EXPECT_TRUE(touch.reasons.empty());
    EXPECT_EQ(deletions, 0);
}

TEST_F(AccountPaneTest, DeletionWhileOffForgetsAnEarlierProofThenAsksTheGate) {
    open(false, false);
    // A proof left over from an earlier request never counts.
    testsupport::writable(store->proofs) = {
        {Purpose::action, vestagon::OwnerProof{.fingerprintPassed = true, .fingerprintDone = true, .pinPassed = true}}};
    deletionConfirmed();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("To delete your account."));
    EXPECT_EQ(deletions, 0);
    Inspector sheet = ui->sheet();
    enter(sheet, "", "123456");
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_EQ(deletions, 1);
}

TEST_F(AccountPaneTest, DeletionRunsAfterAPassedFingerprintAndNotAfterACancelledGate) {
    open(false, true);
    deletionConfirmed();
    EXPECT_EQ(touch.reasons, std::vector<std::string>{"Delete your Vestagon account"});
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_EQ(deletions, 1);

    touch.replies = {platform::BiometricReply::failed(platform::BiometricError::userCancel)};
    deletionConfirmed();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().pressShortcut("escape"));
    settle();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_EQ(deletions, 1);
}

TEST_F(AccountPaneTest, TheNameFieldCutsByCharacterAndStoresOnReturnAndWhenLeft) {
    defaults->setString("device.name", "Studio Mac");
    open();
    EXPECT_EQ(field(), "Studio Mac") << "the stored name when shown";

    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    const std::string accented = "e\u0301";
    struct Case {
        const char* name;
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {"exactly 40", std::string(40, 'a'), std::string(40, 'a')},
        {"a 41st letter", std::string(41, 'a'), std::string(40, 'a')},
        {"an emoji sequence as the 40th", std::string(39, 'b') + family + "c", std::string(39, 'b') + family},
        {"an emoji sequence as the 41st", std::string(40, 'b') + family, std::string(40, 'b')},
        {"a combining mark stays with its letter", std::string(39, 'c') + accented + "d",
         std::string(39, 'c') + accented},
    };
    for (const auto& c : cases) {
        type(c.typed);
        EXPECT_EQ(field(), c.kept) << c.name;
    }
    EXPECT_EQ(defaults->stringForKey("device.name"), "Studio Mac") << "nothing stored per keystroke";

    type("  Kitchen Mac\t");
    ASSERT_TRUE(ui->submit("Ann's Laptop"));
    rt.runUntilIdle();
    EXPECT_EQ(defaults->stringForKey("device.name"), "Kitchen Mac");
    EXPECT_EQ(field(), "Kitchen Mac") << "the name as stored";

    type("");
    ASSERT_TRUE(ui->submit("Ann's Laptop"));
    rt.runUntilIdle();
    EXPECT_FALSE(defaults->objectForKey("device.name"));
    EXPECT_EQ(field(), "Ann's Laptop") << "cleared: the computer's name";

    type("Attic Mac");
    ui.reset();
    graph.reset();
    EXPECT_EQ(defaults->stringForKey("device.name"), "Attic Mac") << "leaving the pane saves";
}

}  // namespace
