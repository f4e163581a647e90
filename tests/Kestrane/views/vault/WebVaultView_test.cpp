// The web vault page over the vault client, the account and the store: the state section and the
// explainer, the refresh each time it comes on screen, the set-up and saving sections, the company section
// with its confirmation and leave requests, and which actions ask for the owner proof.
#include <gtest/gtest.h>

#include "Kestrane/views/vault/WebVaultLayout.h"
#include "Kestrane/views/vault/WebVaultView.h"
#include "shared/Theme.h"
#include "tests/Kestrane/views/vault/VaultViewsTest.h"

namespace {

using namespace platform::ui;
using namespace vestagon;

const char* signedOutLine = "Sign in first. The vault belongs to your Vestagon account.";
const char* deletingLine = "Your account is being deleted, and its vault with it.";
const char* footnoteStart = "Photos and videos go to the vault at the same moments as email alerts";

class WebVaultViewTest : public vaultviewstest::VaultViewsTest {
public:
    // The owner rules' table reaches these from its cases.
    using VaultViewsTest::sentCount;
    using VaultViewsTest::settle;
    using VaultViewsTest::vault;

    std::shared_ptr<CaptureSettings> capture;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    /// The page on screen over the client as it is now, its refresh on appearing run to its end.
    void open() {
        capture = std::make_shared<CaptureSettings>(defaults);
        graph = graphOf([this] { return View(WebVaultView{vault, account, store, capture.get()}); });
        ui = std::make_unique<Inspector>(*graph);
        settle();
    }
    const Node* textStarting(const std::string& start) { return ui->textContaining(start); }
    /// The owner gate's sheet is up; `pass` types the PIN into it.
    bool proofAsked() { return ui->hasSheet() && ui->sheet().hasText("Enter your Vestagon PIN"); }
    void passProof() {
        ASSERT_TRUE(proofAsked());
        Inspector sheet = ui->sheet();
        enter(sheet, "", "123456");
    }
    void abandonProof() {
        ASSERT_TRUE(proofAsked());
        EXPECT_TRUE(ui->sheet().pressShortcut("escape"));
        settle();
    }
};

TEST_F(WebVaultViewTest, TheStateSectionFollowsTheAccountAndTheClient) {
    // Signed out: the sign-in block, no company section, and the refresh on appearing sends nothing.
    startVault(false, false);
    open();
    EXPECT_TRUE(ui->hasText(signedOutLine));
    EXPECT_TRUE(ui->component("SignInOptions"));
    EXPECT_FALSE(ui->hasText("Company"));
    EXPECT_TRUE(net->sent().empty());
    EXPECT_TRUE(textStarting(footnoteStart));
    EXPECT_TRUE(ui->hasText("Only you can open it"));
    EXPECT_TRUE(ui->hasText("Kept for 30 days"));
    EXPECT_TRUE(ui->hasText("If your computer goes missing, sign in at vault.test/vault to see who had it."));

    // Signing in while open doesn't run the refresh again.
    signIn();
    settle();
    EXPECT_FALSE(ui->hasText(signedOutLine));
    EXPECT_TRUE(ui->button("Set up web vault"));
    EXPECT_TRUE(ui->hasText("Company"));
    EXPECT_TRUE(net->sent().empty());

    // Set-up started, then set up.
    vault->setupStarted = true;
    settle();
    EXPECT_TRUE(ui->hasText("Finish setting up your vault"));
    EXPECT_TRUE(ui->button("Finish setting up"));
    keys(keysJson(true, {}, {}, 90));
    settle();
    EXPECT_TRUE(ui->toggle("Save photos and videos to the vault"));
    EXPECT_TRUE(ui->button("Open your vault"));
    EXPECT_FALSE(ui->button("Set up web vault"));
    EXPECT_TRUE(ui->hasText("Kept for 90 days"));

    // Being deleted: only its line in the state section, no company section; the rest stays.
    account->deletionPending = true;
    settle();
    EXPECT_TRUE(ui->hasText(deletingLine));
    EXPECT_FALSE(ui->toggle("Save photos and videos to the vault"));
    EXPECT_FALSE(ui->hasText("Company"));
    EXPECT_TRUE(ui->hasText("Web vault"));
    EXPECT_TRUE(textStarting(footnoteStart));
}

TEST_F(WebVaultViewTest, ExplainerPointsNameWhoCanOpenAndHowLongItIsKept) {
    struct Case {
        const char* name;
        std::vector<std::pair<const vaultviewstest::TestRecipient*, std::string>> orgs;
        std::optional<int> retention;
        std::string who;
        std::string kept;
    };
    startVault();
    const Case cases[] = {
        {"no organisation", {}, std::nullopt, "Only you can open it", "Kept for 30 days"},
        {"one", {{&acme, "Acme"}}, 90, "Only you and Acme's security team can open it", "Kept for 90 days"},
        {"two", {{&acme, "Acme"}, {&globex, "Globex"}}, 7, "", "Kept for 7 days"},
    };
    open();
    for (const auto& c : cases) {
        keys(keysJson(true, c.orgs, {}, c.retention));
        settle();
        std::string who = c.who.empty() ? "Only you and " + *vault->sharedWithWords() + " can open it" : c.who;
        EXPECT_TRUE(ui->hasText(who)) << c.name;
        EXPECT_TRUE(ui->hasText(c.kept)) << c.name;
    }
}

TEST_F(WebVaultViewTest, TheRefreshOnAppearingSetsAndClearsTheCompanyProblem) {
    startVault();
    net->answer("/api/vault/keys", {.status = 503}, 1);
    open();
    EXPECT_EQ(sentCount("/api/vault/keys"), 1u);
    const Node* problem = ui->textContaining("isn't available right now");
    ASSERT_TRUE(problem);
    EXPECT_EQ(ui->colorOf(problem->as<TextData>().text), Theme::danger);

    // Shown again, the refresh succeeds and clears it.
    keys(keysJson(true));
    graph.reset();
    ui.reset();
    open();
    EXPECT_EQ(sentCount("/api/vault/keys"), 2u);
    EXPECT_FALSE(ui->textContaining("isn't available right now"));
}

TEST_F(WebVaultViewTest, TheCompanySectionListsOrganisationsThenRequestsInTheKeysOrder) {
    startVault();
    keys(keysJson(true, {{&globex, "Globex"}, {&acme, "Acme"}},
                  {vaultviewstest::VaultViewsTest::request("o-wait", "Initech", "2026-10-07T09:41:00Z")}));
    open();
    std::vector<std::string> order;
    for (const auto& t : ui->texts())
        if (t.starts_with("Shared with ") || t == "Confirm by email") order.push_back(t);
    EXPECT_EQ(order, (std::vector<std::string>{"Shared with Globex's security team", "Shared with Acme's security team",
                                               "Confirm by email"}));
    EXPECT_TRUE(
        ui->hasText("We've sent a link to owner@example.com. Nothing is shared with Initech until you open it and "
                    "confirm. The link "
                    "works until Oct 7, 2026, 9:41\u202fAM."));
    // The join button and "Open your vault" are both secondary.
    EXPECT_EQ(ui->components("SecondaryButton").size(), 2u);
    EXPECT_TRUE(
        ui->hasText("Joining needs your Vestagon PIN. Every change to sharing is emailed to owner@example.com, "
                    "and you can leave at any time."));
    // A joining date that doesn't read leaves its sentence out.
    EXPECT_TRUE(ui->textContaining("Photos and videos Vestagon takes on this computer are encrypted for them")
                    ->as<TextData>()
                    .text.starts_with("Photos and videos Vestagon takes"));

    // Without cards the join button is the primary one.
    keys(keysJson(true));
    settle();
    EXPECT_FALSE(ui->hasText("Confirm by email"));
    EXPECT_EQ(ui->components("SecondaryButton").size(), 1u);
    EXPECT_EQ(ui->components("PrimaryButton").size(), 1u);
    EXPECT_TRUE(ui->button("Join with a code"));
}

TEST_F(WebVaultViewTest, CompanySectionCardsAsALayout) {
    // The "you" and "your email" fallbacks, the busy labels and what stays enabled, from the layout alone.
    auto record = *WebVaultKeys::read(keysJson(true, {{&acme, "Acme"}, {&globex, "Globex"}},
                                               {request("o-wait", "Initech"), request("o-two", "Hooli")})
                                          .dump());
    record.orgs[0].joinedAt = "2026-10-07T09:41:00.5Z";
    std::optional<CompanySection::Leaving> chosen;
    int joins = 0;
    CompanySection::State state{record, std::nullopt, acme.orgId, std::nullopt, "your Vestagon PIN"};
    ViewGraph graph([&] {
        return View(CompanySection{state, {[&](CompanySection::Leaving l) { chosen = l; }, [&] { ++joins; }}});
    });
    Inspector ui(graph);
    EXPECT_TRUE(
        ui.hasText("Since October 7, 2026. Photos and videos Vestagon takes on this computer are encrypted "
                   "for them as "
                   "well as for you, and their admins get an email, without any photo or video, when one arrives."));
    EXPECT_TRUE(ui.textContaining("Every change to sharing is emailed to you, and"));
    EXPECT_TRUE(ui.textContaining("We've sent a link to your email. Nothing is shared with Initech"));
    EXPECT_TRUE(ui.isDisabled("Leaving"));
    EXPECT_TRUE(ui.isDisabled("Leave Globex"));
    EXPECT_TRUE(ui.isDisabled("Cancel request"));
    EXPECT_FALSE(ui.isDisabled("Join with a code"));
    EXPECT_TRUE(ui.press("Join with a code"));
    EXPECT_EQ(joins, 1);

    state.busyOrg = "o-two";
    graph.setNeedsRender();
    EXPECT_TRUE(ui.isDisabled("Cancelling"));
    EXPECT_TRUE(ui.isDisabled("Leave Acme"));
    state.busyOrg = std::nullopt;
    graph.setNeedsRender();
    ASSERT_TRUE(ui.press("Leave Globex"));
    EXPECT_EQ(chosen, (CompanySection::Leaving{globex.orgId, "Globex", false}));
    ASSERT_TRUE(ui.press("Cancel request"));
    EXPECT_EQ(chosen, (CompanySection::Leaving{"o-wait", "Initech", true}));
}

TEST_F(WebVaultViewTest, OwnerRules) {
    struct Case {
        const char* name;
        bool armed;
        /// Presses what the case is about; true when the proof should be asked.
        std::function<void(WebVaultViewTest&)> press;
        bool asks;
        /// What must have happened once the proof passed (or at once when none is asked).
        std::function<bool(WebVaultViewTest&)> done;
    };
    auto leave = [](const char* button, const char* confirm) {
        return [button, confirm](WebVaultViewTest& t) {
            ASSERT_TRUE(t.ui->press(button));
            ASSERT_TRUE(t.ui->alert());
            ASSERT_TRUE(t.ui->pressAlertButton(confirm));
            t.settle();
        };
    };
    auto left = [](WebVaultViewTest& t) { return t.sentCount("/api/vault/org/leave") == 1; };
    const Case cases[] = {
        {"leave while on", true, leave("Leave Acme", "Leave Acme"), true, left},
        {"leave while off", false, leave("Leave Acme", "Leave Acme"), false, left},
        {"withdraw while on", true, leave("Cancel request", "Cancel request"), false, left},
        {"set up while off", false,
         [](WebVaultViewTest& t) {
             ASSERT_TRUE(t.ui->press("Set up web vault"));
             t.settle();
         },
         true, [](WebVaultViewTest& t) { return t.sentCount("/api/vault/setup-link") == 1; }},
        {"saving on while on", true,
         [](WebVaultViewTest& t) {
             ASSERT_TRUE(t.ui->flip("Save photos and videos to the vault"));
             t.settle();
         },
         false, [](WebVaultViewTest& t) { return t.vault->wantsUploads.get(); }},
        {"saving off while on", true,
         [](WebVaultViewTest& t) {
             ASSERT_TRUE(t.ui->flip("Save photos and videos to the vault"));
             t.settle();
         },
         true, [](WebVaultViewTest& t) { return !t.vault->wantsUploads.get(); }},
        {"saving off while off", false,
         [](WebVaultViewTest& t) {
             ASSERT_TRUE(t.ui->flip("Save photos and videos to the vault"));
             t.settle();
         },
         false, [](WebVaultViewTest& t) { return !t.vault->wantsUploads.get(); }},
        {"join while off", false,
         [](WebVaultViewTest& t) {
             ASSERT_TRUE(t.ui->press("Join with a code"));
             t.settle();
         },
         true, [](WebVaultViewTest& t) { return t.ui->hasSheet() && t.ui->sheet().hasText("Join with a code"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool abandon : {true, false}) {
            if (abandon && !c.asks) continue;
            // A fresh client, store and page for every run.
            net = std::make_shared<testsupport::FakeTransferService>();
            sharedSession.reset();
            graph.reset();
            ui.reset();
            startVault(c.armed);
            std::string name(c.name);
            bool setUp = name.find("set up") == std::string::npos;
            bool saving = name.find("saving") != std::string::npos;
            if (saving) vault->setWantsUploads(name.find("saving off") != std::string::npos);
            keys(keysJson(
                setUp,
                saving ? std::vector<std::pair<const vaultviewstest::TestRecipient*, std::string>>{}
                       : std::vector<std::pair<const vaultviewstest::TestRecipient*, std::string>>{{&acme, "Acme"}},
                {request("o-wait", "Initech")}));
            net->answer("/api/vault/setup-link", {.status = 503});
            open();
            c.press(*this);
            EXPECT_EQ(proofAsked(), c.asks) << (abandon ? "abandoned" : "passed");
            if (c.asks) {
                if (abandon) {
                    abandonProof();
                    EXPECT_FALSE(c.done(*this)) << "an abandoned proof changes nothing";
                    continue;
                }
                passProof();
                settle();
            }
            EXPECT_TRUE(c.done(*this));
        }
    }
}

TEST_F(WebVaultViewTest, JoinClearsTheProblemFirstAndAsksOnEveryPress) {
    startVault();
    keys(keysJson(true), 503);
    open();
    ASSERT_TRUE(ui->textContaining("isn't available right now"));
    ASSERT_TRUE(ui->press("Join with a code"));
    EXPECT_FALSE(ui->textContaining("isn't available right now")) << "cleared before any proof";
    settle();
    abandonProof();
    EXPECT_FALSE(ui->hasSheet());
    ASSERT_TRUE(ui->press("Join with a code"));
    settle();
    EXPECT_TRUE(proofAsked()) << "asked again";
}

TEST_F(WebVaultViewTest, ALeaveShowsBusyThenTheRefusalAndTheCardStays) {
    startVault();
    keys(keysJson(true, {{&acme, "Acme"}, {&globex, "Globex"}}, {request("o-wait", "Initech")}));
    net->answer("/api/vault/org/leave", {.status = 500, .hold = true});
    open();

    // Closing the confirmation without its button sends nothing.
    ASSERT_TRUE(ui->press("Leave Acme"));
    ASSERT_TRUE(ui->alert());
    EXPECT_EQ(ui->alert()->title, "Stop sharing with Acme?");
    EXPECT_EQ(ui->alert()->message,
              "Photos and videos from this computer stop going to Acme's security team, and they can no longer see "
              "the ones "
              "already shared. We'll email you to confirm.");
    ui->alert()->dismiss();
    settle();
    EXPECT_FALSE(ui->alert());
    EXPECT_EQ(sentCount("/api/vault/org/leave"), 0u);

    ASSERT_TRUE(ui->press("Leave Acme"));
    ASSERT_TRUE(ui->pressAlertButton("Leave Acme"));
    settle();
    EXPECT_EQ(lastBody("/api/vault/org/leave"), platform::Json({{"orgId", acme.orgId}}));
    EXPECT_TRUE(ui->isDisabled("Leaving"));
    EXPECT_TRUE(ui->isDisabled("Leave Globex"));
    EXPECT_TRUE(ui->isDisabled("Cancel request"));
    EXPECT_FALSE(ui->isDisabled("Join with a code"));

    net->release();
    settle();
    EXPECT_TRUE(ui->button("Leave Acme"));
    EXPECT_FALSE(ui->isDisabled("Leave Acme"));
    EXPECT_TRUE(ui->hasText("Something went wrong. Try again."));
    EXPECT_TRUE(ui->hasText("Shared with Acme's security team"));

    // The withdrawal's own wording.
    ASSERT_TRUE(ui->press("Cancel request"));
    ASSERT_TRUE(ui->alert());
    EXPECT_EQ(ui->alert()->title, "Cancel the request to join Initech?");
    EXPECT_EQ(ui->alert()->message, "Nothing has been shared with Initech, and the link we emailed stops working.");
}

TEST_F(WebVaultViewTest, TheSavingSection) {
    startVault();
    keys(keysJson(true, {{&acme, "Acme"}}));
    open();
    // With an organisation: on, locked, and its second line.
    const char* title = "Save photos and videos to the vault";
    EXPECT_EQ(ui->isOn(title), true);
    EXPECT_TRUE(ui->isDisabled(title));
    EXPECT_TRUE(ui->hasText("On while this computer shares with Acme's security team. To turn it off, leave below."));

    keys(keysJson(true));
    capture->setRecordVideo(false);
    settle();
    EXPECT_EQ(ui->isOn("Save photos to the vault"), false);
    EXPECT_FALSE(ui->isDisabled("Save photos to the vault"));
    EXPECT_TRUE(ui->hasText("Off. Nothing goes to the vault."));
    ASSERT_TRUE(ui->flip("Save photos to the vault"));
    settle();
    EXPECT_TRUE(ui->hasText("Encrypted on this computer, then uploaded."));

    ASSERT_TRUE(ui->press("Open your vault"));
    EXPECT_EQ(browsed, std::vector<std::string>{"https://vault.test/vault"});
}

TEST_F(WebVaultViewTest, ABrowserThatDoesNotOpenLeavesTheSetUpStarted) {
    startVault();
    keys(keysJson(false));
    net->answer("/api/vault/setup-link",
                {.status = 200,
                 .body = platform::dataFrom(R"({"url":"https://vault.test/vault/setup#one-time"})"),
                 .hold = true});
    browserOpens = false;
    open();
    EXPECT_TRUE(ui->hasText("It opens in your browser. You'll need your Vestagon PIN."));
    ASSERT_TRUE(ui->press("Set up web vault"));
    settle();
    passProof();
    EXPECT_TRUE(ui->isDisabled("Opening"));
    net->release();
    settle();
    EXPECT_EQ(browsed, std::vector<std::string>{"https://vault.test/vault/setup#one-time"});
    EXPECT_TRUE(ui->hasText("Couldn't open your browser. Try again."));
    EXPECT_EQ(ui->colorOf("Couldn't open your browser. Try again."), Theme::danger);
    EXPECT_TRUE(ui->hasText("Finish setting up your vault"));
    EXPECT_TRUE(ui->button("Finish setting up"));
}

}  // namespace
