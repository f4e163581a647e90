// The join sheet over the vault client: the code step, the preview and the outcome with no way back, the
// busy guard, Escape in every step, and a sheet opened again starting empty.
#include <gtest/gtest.h>

#include "Kestrane/views/vault/JoinCompanyView.h"
#include "platform/system/ComputerName.h"
#include "tests/Kestrane/views/vault/VaultViewsTest.h"

namespace {

using namespace platform::ui;
using namespace vestagon;

const char* twelveLetters = "Invite codes have 12 letters and numbers. Check yours and try again.";

class JoinCompanyViewTest : public vaultviewstest::VaultViewsTest {
protected:
    platform::ScopedComputerName name{[] { return std::optional<std::string>("Ann's Laptop"); }};
    bool joining = true;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    /// The sheet over a page, as the vault page presents it.
    void open() {
        graph = graphOf([this] {
            return Text("page").sheet(Binding<bool>::to(joining), [this] {
                return View(JoinCompanyView{vault, account});
            });
        });
        ui = std::make_unique<Inspector>(*graph);
        rt.runUntilIdle();
    }
    Inspector sheet() { return ui->sheet(); }
    void answerLookup(double delay = 0) {
        net->answer("/api/vault/org/lookup",
                    {.status = 200, .body = platform::dataFrom(R"({"orgId":"o-1","name":"Acme"})"), .delay = delay});
    }
    void answerJoin(const std::string& status) {
        net->answer("/api/vault/org/join",
                    {.status = 200,
                     .body = platform::dataFrom(R"({"orgId":"o-1","name":"Acme Corp","status":")" + status + "\"}")});
    }
    void toPreview() {
        answerLookup();
        ASSERT_TRUE(sheet().type("XXXX-XXXX-XXXX", "abcd efgh-jk12"));
        ASSERT_TRUE(sheet().press("Continue"));
        settle();
        ASSERT_TRUE(sheet().hasText("Share with Acme?"));
    }
};

TEST_F(JoinCompanyViewTest, AnEmptyCodeIsRefusedWithoutARequestAndTheProblemStaysWhileTyping) {
    startVault();
    open();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(sheet().hasText("Join with a code"));
    EXPECT_FALSE(sheet().isDisabled("Continue"));
    ASSERT_TRUE(sheet().press("Continue"));
    settle();
    EXPECT_TRUE(sheet().hasText(twelveLetters));
    EXPECT_TRUE(net->sent().empty());

    ASSERT_TRUE(sheet().type("XXXX-XXXX-XXXX", "ABCD-EFGH-JKL12"));
    EXPECT_TRUE(sheet().hasText(twelveLetters)) << "typing doesn't clear it";
    ASSERT_TRUE(sheet().submit("XXXX-XXXX-XXXX"));
    settle();
    EXPECT_TRUE(sheet().hasText(twelveLetters));
    EXPECT_EQ(sheet().field("XXXX-XXXX-XXXX")->as<TextFieldData>().text.get(), "ABCD-EFGH-JKL12");
    EXPECT_TRUE(net->sent().empty());
}

TEST_F(JoinCompanyViewTest, WhileCheckingNeitherReturnNorASecondPressStartsAnything) {
    startVault();
    answerLookup(2);
    open();
    ASSERT_TRUE(sheet().type("XXXX-XXXX-XXXX", "abcdefghjk12"));
    ASSERT_TRUE(sheet().submit("XXXX-XXXX-XXXX"));
    rt.runUntilIdle();
    EXPECT_TRUE(sheet().isDisabled("Checking"));
    EXPECT_FALSE(sheet().press("Checking"));
    ASSERT_TRUE(sheet().submit("XXXX-XXXX-XXXX"));
    rt.advance(3);
    rt.runUntilIdle();
    EXPECT_EQ(sentCount("/api/vault/org/lookup"), 1u);
    EXPECT_EQ(lastBody("/api/vault/org/lookup"), platform::Json({{"code", "ABCDEFGHJK12"}}));
    EXPECT_TRUE(sheet().hasText("Share with Acme?"));
}

TEST_F(JoinCompanyViewTest, ThePreviewNamesWhatTheTeamSeesAndJoinsUnderTheComputersName) {
    startVault();  // no keys fetched: the retention sentence says 30 days
    open();
    toPreview();
    Inspector s = sheet();
    EXPECT_TRUE(s.hasText("Only join if Acme owns this computer or gave it to you to use for them."));
    EXPECT_TRUE(s.hasText("What Acme's security team will see"));
    EXPECT_TRUE(s.hasText("Your email address, owner@example.com, and this computer's name."));
    EXPECT_TRUE(s.textContaining("Shared photos and videos are deleted 30 days after upload."));
    EXPECT_EQ(s.field("Computer name")->as<TextFieldData>().text.get(), "Ann's Laptop");
    EXPECT_FALSE(s.button("Back"));

    // A refused join keeps the step and its values; an emptied name is sent as "Mac".
    net->answer("/api/vault/org/join", {.status = 409, .body = platform::dataFrom(R"({"error":"org_full"})")}, 1);
    ASSERT_TRUE(sheet().type("Computer name", "  "));
    ASSERT_TRUE(sheet().press("Join Acme"));
    settle();
    EXPECT_TRUE(sheet().hasText("Share with Acme?"));
    EXPECT_EQ(sheet().field("Computer name")->as<TextFieldData>().text.get(), "  ");
    EXPECT_TRUE(sheet().textContaining("Acme"));
    EXPECT_EQ(lastBody("/api/vault/org/join"), platform::Json({{"code", "ABCDEFGHJK12"}, {"deviceName", "Mac"}}));

    answerJoin("pending");
    ASSERT_TRUE(sheet().press("Join Acme"));
    settle();
    EXPECT_TRUE(sheet().hasText("Check your email"));
    EXPECT_TRUE(
        sheet().hasText("We've sent a link to owner@example.com. Nothing is shared with Acme until you open it "
                        "and confirm. The link works for 24 hours."));
    EXPECT_FALSE(sheet().button("Join Acme"));
}

TEST_F(JoinCompanyViewTest, OutcomesAndTheRetentionOfTheCurrentKeys) {
    struct Case {
        const char* status;
        const char* headline;
    };
    const Case cases[] = {{"active", "Already shared"}, {"pending", "Check your email"}, {"", "Check your email"}};
    startVault();
    for (const auto& c : cases) {
        keys(keysJson(true, {}, {}, 90));
        joining = true;
        open();
        toPreview();
        EXPECT_TRUE(sheet().textContaining("deleted 90 days after upload")) << c.status;
        answerJoin(c.status);
        ASSERT_TRUE(sheet().press("Join Acme"));
        settle();
        EXPECT_TRUE(sheet().hasText(c.headline)) << c.status;
        if (std::string(c.status) == "active") {
            EXPECT_TRUE(sheet().hasText("This computer already shares its alerts with Acme's security team."));
        }
        ASSERT_TRUE(sheet().pressShortcut("escape")) << "Escape acts as Done";
        EXPECT_FALSE(joining);
    }
}

TEST_F(JoinCompanyViewTest, EscapeClosesEveryStepAndReopeningStartsEmpty) {
    startVault();
    open();
    ASSERT_TRUE(sheet().type("XXXX-XXXX-XXXX", "abc"));
    ASSERT_TRUE(sheet().pressShortcut("escape"));
    EXPECT_FALSE(joining);
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet());

    joining = true;
    graph->setNeedsRender();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_EQ(sheet().field("XXXX-XXXX-XXXX")->as<TextFieldData>().text.get(), "");
    toPreview();
    ASSERT_TRUE(sheet().pressShortcut("escape"));
    EXPECT_FALSE(joining);
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet());

    joining = true;
    graph->setNeedsRender();
    EXPECT_TRUE(sheet().hasText("Join with a code")) << "a new sheet starts at the code step";
}

TEST_F(JoinCompanyViewTest, SignedOutTheLookupSaysSoWithoutARequest) {
    startVault(false, false);
    open();
    ASSERT_TRUE(sheet().type("XXXX-XXXX-XXXX", "ABCD-EFGH-JK12"));
    ASSERT_TRUE(sheet().press("Continue"));
    settle();
    EXPECT_TRUE(sheet().hasText("Sign in first."));
    EXPECT_TRUE(net->sent().empty());
}

}  // namespace
