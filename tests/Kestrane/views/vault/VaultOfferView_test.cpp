// The vault offer: when it is made, "vault.offered" written once it is on screen, and the set-up from the
// sheet without an owner proof, closing on success and keeping the sentence on failure; Escape declines.
#include <gtest/gtest.h>

#include "Kestrane/views/vault/VaultOfferView.h"
#include "tests/Kestrane/views/vault/VaultViewsTest.h"

namespace {

using namespace platform::ui;
using namespace vestagon;

class VaultOfferViewTest : public vaultviewstest::VaultViewsTest {
protected:
    std::shared_ptr<platform::Defaults> standard = platform::Defaults::atPath(dir / "standard.json");
    int closes = 0;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open() {
        graph = graphOf([this] { return View(VaultOfferView{[this] { ++closes; }, vault, standard}); });
        ui = std::make_unique<Inspector>(*graph);
        rt.runUntilIdle();
    }
};

TEST_F(VaultOfferViewTest, OfferedOnlyToASignedInOwnerWithoutAVaultAndOnlyOnce) {
    struct Case {
        const char* name;
        bool signedIn;
        bool setUp;
        bool offered;
        bool offers;
    };
    const Case cases[] = {
        {"signed in, no vault", true, false, false, true},
        {"signed out", false, false, false, false},
        {"set up", true, true, false, false},
        {"offered before", true, false, true, false},
    };
    for (const auto& c : cases) {
        startVault(false, c.signedIn);
        if (c.setUp) keys(keysJson(true));
        auto store = platform::Defaults::atPath(dir / (std::string("offer-") + std::to_string(&c - cases) + ".json"));
        if (c.offered) (void)store->setBool("vault.offered", true);
        EXPECT_EQ(VaultOfferView::shouldOffer(*store, *account, *vault), c.offers) << c.name;
        EXPECT_EQ(store->boolForKey("vault.offered"), c.offered) << c.name << ": asking writes nothing";
    }
}

TEST_F(VaultOfferViewTest, OnScreenItMarksTheOfferAndAFailedRequestKeepsTheSheet) {
    startVault();
    net->answer("/api/vault/setup-link", {.status = 503}, 1);
    net->answer("/api/vault/setup-link",
                {.status = 200, .body = platform::dataFrom(R"({"url":"https://vault.test/vault/setup#one-time"})")});
    EXPECT_TRUE(VaultOfferView::shouldOffer(*standard, *account, *vault));
    open();
    EXPECT_TRUE(standard->boolForKey("vault.offered"));
    EXPECT_FALSE(VaultOfferView::shouldOffer(*standard, *account, *vault));

    ASSERT_TRUE(ui->press("Set up my vault"));
    EXPECT_TRUE(ui->isDisabled("Opening your browser"));
    settle();
    EXPECT_TRUE(ui->hasText("The web vault isn't available right now. Try again in a little while."));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(ui->button("Set up my vault"));

    // No owner proof: the browser opens and the sheet closes.
    ASSERT_TRUE(ui->press("Set up my vault"));
    settle();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(touch.reasons.empty());
    EXPECT_EQ(browsed, std::vector<std::string>{"https://vault.test/vault/setup#one-time"});
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(vault->setupStarted.get());

    ASSERT_TRUE(ui->press("Not now"));
    EXPECT_EQ(closes, 2);
    // Escape is "Not now".
    ASSERT_TRUE(ui->pressShortcut("escape"));
    EXPECT_EQ(closes, 3);
}

}  // namespace
