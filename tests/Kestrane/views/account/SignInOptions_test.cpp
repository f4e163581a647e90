// The sign-in choices: which providers show, the e-mail way by the waiting sign-in, the busy block, the
// problem text's lifetime, and the three flows against the account.
#include <gtest/gtest.h>

#include "Kestrane/views/account/SignInOptions.h"
#include "Kestrane/views/account/SignInOptionsLayout.h"
#include "shared/Theme.h"
#include "tests/Kestrane/views/account/AccountViewsTest.h"
#include "tests/support/FakeWebAuthentication.h"

namespace {

using namespace platform::ui;
using vestagon::SignInOptions;
using vestagon::SignInOptionsLayout;
using Fake = testsupport::FakeKeychain;

const char* withApple = SignInOptionsLayout::appleTitle;
const char* withGoogle = "Continue with Google";
const char* withEmail = "Continue with email";
const char* sendLink = "Email me a sign-in link";
const char* field = SignInOptionsLayout::emailPlaceholder;
const char* refused = "That doesn't look like an email address.";

class SignInOptionsTest : public accountviewstest::AccountViewsTest {
protected:
    testsupport::FakeWebAuthentication web;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open(bool liveApple = false) {
        start(false, false);
        graph = graphOf([this, liveApple] { return SignInOptions{account, liveApple ? nullptr : apple}; });
        ui = std::make_unique<Inspector>(*graph);
    }
    /// The titles of the provider buttons shown, top to bottom.
    std::vector<std::string> providers() {
        std::vector<std::pair<double, std::string>> found;
        for (const char* title : {withApple, withGoogle, withEmail})
            if (const Node* b = ui->button(title)) found.emplace_back(b->frame.y, title);
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto& f : found) out.push_back(f.second);
        return out;
    }
    void sendEmail(const std::string& typed) {
        ASSERT_TRUE(ui->type(field, typed));
        ASSERT_TRUE(ui->press(sendLink));
    }
};

TEST_F(SignInOptionsTest, ProvidersShowByDistributionAndClientInTheirOrder) {
    struct Case {
        const char* name;
        const char* distribution;
        std::optional<std::string> client;
        std::vector<std::string> shown;
        bool liveApple = false;  // this system's own authoriser: no Apple ID here
    };
    const Case cases[] = {
        {"direct, no client", "direct", std::nullopt, {withEmail}},
        {"direct, a client", "direct", "a.b.c", {withGoogle, withEmail}},
        {"store, no client", "store", std::nullopt, {withApple, withEmail}},
        {"store, a client", "store", "a.b.c", {withApple, withGoogle, withEmail}},
        {"no distribution, this system", "", "a.b.c", {withGoogle, withEmail}, true},
    };
    for (const auto& c : cases) {
        distribution(c.distribution);
        makeAccount(c.client);
        open(c.liveApple);
        EXPECT_EQ(providers(), c.shown) << c.name;
    }
}

TEST_F(SignInOptionsTest, TheAppleButtonIsBlackInLightAndWhiteInDark) {
    distribution("store");
    makeAccount();
    open();
    auto fillOf = [&](ColorScheme scheme) {
        Environment env = graph->baseEnvironment();
        env.colorScheme = scheme;
        graph->setBaseEnvironment(env);
        return ui->colorOf(withApple);
    };
    EXPECT_EQ(fillOf(ColorScheme::light), Color::white) << "white text on black";
    EXPECT_EQ(fillOf(ColorScheme::dark), Color::black) << "black text on white";
}

TEST_F(SignInOptionsTest, TheEmailPartFollowsTheWaitingSignInAndTheChoice) {
    makeAccount();
    open();
    EXPECT_FALSE(ui->field(field));
    ASSERT_TRUE(ui->press(withEmail));
    EXPECT_TRUE(ui->field(field));
    EXPECT_TRUE(ui->button(sendLink));
    EXPECT_FALSE(ui->button(withEmail));

    // A waiting sign-in shows its card whatever the choice.
    account->pendingEmail = std::string("owner@example.com");
    EXPECT_TRUE(ui->hasText("Check your inbox"));
    EXPECT_TRUE(ui->hasText("Open the link we sent to owner@example.com. It signs this computer in."));
    EXPECT_FALSE(ui->field(field));
    EXPECT_EQ(ui->colorOf("Use a different email"), vestagon::Theme::accent);
}

TEST_F(SignInOptionsTest, SendingDisablesTheBlockAndTheCardNamesTheStoredAddress) {
    makeAccount("a.b.c");
    answers["/api/verify-start"] = {{400, R"({"error":"bad_request"})"}, {200, "{}", 5}};
    open();
    ASSERT_TRUE(ui->press(withEmail));

    // A refused address: the sentence in danger, the form kept with its text, nothing sent.
    for (const char* typed : {"", "owner.example.com", "owner@example"}) {
        sendEmail(typed);
        rt.runUntilIdle();
        EXPECT_TRUE(ui->hasText(refused)) << typed;
        EXPECT_TRUE(ui->field(field)) << typed;
    }
    EXPECT_EQ(ui->colorOf(refused), vestagon::Theme::danger);
    EXPECT_TRUE(std::find(sentPaths.begin(), sentPaths.end(), "/api/verify-start") == sentPaths.end());

    // The service refuses: its sentence replaces the old one once the attempt ends.
    sendEmail("owner@example.com");
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasText(refused));
    const std::string problem = ui->texts().back();
    EXPECT_EQ(ui->colorOf(problem), vestagon::Theme::danger);

    // A slow request: "Sending", every control disabled, the last sentence kept until it ends.
    sendEmail("  Owner@Example.COM ");
    rt.runUntilIdle();
    EXPECT_TRUE(ui->button("Sending"));
    EXPECT_TRUE(ui->isDisabled("Sending"));
    EXPECT_TRUE(ui->isDisabled(withGoogle));
    EXPECT_FALSE(ui->type(field, "other@example.com"));
    EXPECT_FALSE(ui->press(withGoogle));
    EXPECT_TRUE(ui->hasText(problem));
    rt.advance(5);
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("Open the link we sent to owner@example.com. It signs this computer in."));
    EXPECT_EQ(ui->texts().back(), "Use a different email") << "no problem text under the card";
    EXPECT_TRUE(ui->disabledControls().empty());
}

TEST_F(SignInOptionsTest, UsingADifferentEmailForgetsTheWaitingSignInAndKeepsTheTypedText) {
    makeAccount();
    open();
    ASSERT_TRUE(ui->press(withEmail));
    sendEmail("owner@example.com");
    rt.runUntilIdle();
    ASSERT_TRUE(ui->hasText("Check your inbox"));
    ASSERT_TRUE(keychain.bytes(Fake::dataProtection, "vestagon.account", "pending"));

    ASSERT_TRUE(ui->press("Use a different email"));
    EXPECT_FALSE(account->pendingEmail.get()) << "at once";
    rt.runUntilIdle();
    EXPECT_FALSE(keychain.bytes(Fake::dataProtection, "vestagon.account", "pending"));
    EXPECT_FALSE(account->pendingEmail.get());
    EXPECT_FALSE(ui->hasText("Check your inbox"));
    ASSERT_TRUE(ui->field(field));
    EXPECT_EQ(ui->field(field)->as<TextFieldData>().text.get(), "owner@example.com");
}

TEST_F(SignInOptionsTest, GoogleWaitsForItsPageWithACancelAndLeavesTheEmailWayOpen) {
    distribution("store");
    makeAccount("a.b.c");
    open();
    ASSERT_TRUE(ui->press(withGoogle));
    rt.runUntilIdle();
    ASSERT_EQ(web.sessions.size(), 1u);
    EXPECT_FALSE(ui->button(withGoogle));
    EXPECT_TRUE(ui->hasText(SignInOptionsLayout::googleWaitingText));
    EXPECT_TRUE(ui->isDisabled(withApple));
    EXPECT_FALSE(ui->isDisabled("Cancel"));

    // The browser was closed: the e-mail way still works while Google waits.
    ASSERT_TRUE(ui->press(withEmail));
    sendEmail("owner@example.com");
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("Check your inbox"));
    EXPECT_TRUE(ui->hasText(SignInOptionsLayout::googleWaitingText));

    // Cancel ends the wait at once, without a sentence, and frees every choice.
    ASSERT_TRUE(ui->press("Cancel"));
    rt.runUntilIdle();
    EXPECT_TRUE(web.last().ended());
    EXPECT_TRUE(ui->button(withGoogle));
    EXPECT_FALSE(ui->hasText(SignInOptionsLayout::googleWaitingText));
    EXPECT_TRUE(ui->disabledControls().empty());
    EXPECT_EQ(ui->texts().back(), "Use a different email") << "no problem text";

    // Closing the page in the browser ends it the same way.
    ASSERT_TRUE(ui->press(withGoogle));
    rt.runUntilIdle();
    web.cancelLast();
    rt.runUntilIdle();
    EXPECT_TRUE(ui->button(withGoogle));
}

TEST_F(SignInOptionsTest, AMailedLinkWhoseSignInWasNotKeptSaysSoUnderTheWaitingCard) {
    makeAccount();
    open();
    ASSERT_TRUE(ui->press(withEmail));
    sendEmail("owner@example.com");
    rt.runUntilIdle();
    auto pending = account->waitingSignIn();
    ASSERT_TRUE(pending);
    const std::string link = "vestagon://signed-in?t=TOK&s=" + pending->state;
    const char* notSaved = "Vestagon couldn't save your sign-in. Try again.";

    keychain.script(Fake::Call::update, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_TRUE(account->handleSignInLink(link));
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText(notSaved));
    EXPECT_EQ(ui->colorOf(notSaved), vestagon::Theme::danger);
    EXPECT_TRUE(ui->hasText("Check your inbox")) << "the waiting sign-in stays for the link";

    // Opened again, the link signs in and the sentence goes.
    EXPECT_TRUE(account->handleSignInLink(link));
    rt.runUntilIdle();
    EXPECT_TRUE(account->isSignedIn());
    EXPECT_FALSE(ui->hasText(notSaved));
}

TEST_F(SignInOptionsTest, AppleSignsInAndACancelledSheetClearsTheLastProblem) {
    distribution("store");
    makeAccount();
    answers["/api/auth/apple"] = {{500, "{}"},
                                  {200, R"({"token":"tok-9","email":"owner@example.com","provider":"apple"})"}};
    open();
    platform::AppleIDCredential credential;
    credential.identityToken = platform::dataFrom("identity");
    apple->outcome = credential;

    ASSERT_TRUE(ui->press(withApple));
    rt.runUntilIdle();
    ASSERT_EQ(apple->requests.size(), 1u);
    EXPECT_EQ(apple->requests[0].scopes, std::vector<std::string>{"email"});
    EXPECT_EQ(apple->requests[0].nonce.size(), 64u) << "the nonce's SHA-256";
    const auto problem = ui->texts().back();
    EXPECT_EQ(ui->colorOf(problem), vestagon::Theme::danger);
    EXPECT_FALSE(account->isSignedIn());

    apple->outcome = platform::AuthorizationError{platform::AuthorizationError::canceled};
    ASSERT_TRUE(ui->press(withApple));
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasText(problem));

    apple->outcome = credential;
    ASSERT_TRUE(ui->press(withApple));
    rt.runUntilIdle();
    ASSERT_TRUE(account->isSignedIn());
    EXPECT_EQ(account->session.get()->token, "tok-9");
}

}  // namespace
