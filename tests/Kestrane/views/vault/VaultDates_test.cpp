// The small shared pieces of the vault screens: the service's dates read and worded in the owner's locale and
// zone, the explainer bullet's two looks, and the shared-with notice that takes no space while nothing is
// shared.
#include <gtest/gtest.h>

#include "Kestrane/views/vault/ExplainerPoint.h"
#include "Kestrane/views/vault/SharedWithNotice.h"
#include "Kestrane/views/vault/VaultDates.h"
#include "platform/ui/Inspector.h"
#include "shared/Theme.h"
#include "tests/Kestrane/views/vault/VaultViewsTest.h"

namespace {

using namespace platform::ui;
using namespace vestagon;

TEST(VaultDatesTest, TheTwoInternetFormsAreReadAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<double> since1970;
    };
    const Case cases[] = {
        {"2026-10-07T09:41:00Z", 1'791'366'060},
        {"2026-10-07T09:41:00.250Z", 1'791'366'060.25},
        {"2026-10-07T10:41:00+01:00", 1'791'366'060},
        {"2026-10-07T04:11:00-05:30", 1'791'366'060},
        {"2026-10-07", std::nullopt},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"2026-10-07T09:41:00", std::nullopt},
        {"2026-10-07T09:41:00+0100", std::nullopt},
        {"2026-10-07T09:41Z", std::nullopt},
        {"2026-10-07T09:41:00.Z", std::nullopt},
        {"2026-10-07 09:41:00Z", std::nullopt},
        {"2026-13-07T09:41:00Z", std::nullopt},
        {"2026-10-07T09:41:00Z ", std::nullopt},
    };
    for (const auto& c : cases) {
        auto date = parseVaultDate(c.text);
        ASSERT_EQ(date.has_value(), c.since1970.has_value()) << c.text;
        if (date) {
            EXPECT_NEAR(date->since1970(), *c.since1970, 1e-3) << c.text;
        }
    }
}

TEST(VaultDatesTest, SentencesInTheOwnersLocaleAndZone) {
    struct Case {
        const char* name;
        const char* locale;
        const char* zone;
        std::optional<std::string> text;
        std::string since;
        std::string expiry;
    };
    const Case cases[] = {
        {"whole seconds", "en_US", "UTC", "2026-10-07T09:41:00Z", "Since October 7, 2026. ",
         " The link works until Oct 7, 2026, 9:41\u202fAM."},
        {"a fraction", "en_US", "UTC", "2026-10-07T09:41:00.123Z", "Since October 7, 2026. ",
         " The link works until Oct 7, 2026, 9:41\u202fAM."},
        {"an offset: the owner's day, not the written one", "en_US", "UTC", "2026-10-07T00:30:00+01:00",
         "Since October 6, 2026. ", " The link works until Oct 6, 2026, 11:30\u202fPM."},
        {"German in Berlin", "de_DE", "Europe/Berlin", "2026-10-07T23:30:00Z", "Since 8. Oktober 2026. ",
         " The link works until 08.10.2026, 01:30."},
        {"a date alone", "en_US", "UTC", "2026-10-07", "", ""},
        {"empty", "en_US", "UTC", "", "", ""},
        {"missing", "en_US", "UTC", std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        ScopedTextLocale pinned(c.locale, c.zone);
        EXPECT_EQ(joinedSinceText(c.text), c.since) << c.name;
        EXPECT_EQ(linkExpiryText(c.text), c.expiry) << c.name;
    }
}

TEST(ExplainerPointTest, ATitleDropsTheTextToTheSubheadFont) {
    ViewGraph graph([] {
        return VStack({ExplainerPoint{"Kept for 30 days", "Then deleted."}, ExplainerPoint{"Only a text."}});
    });
    Inspector ui(graph);
    EXPECT_EQ(ui.fontOf("Kept for 30 days"), Font(Theme::bodySemiBoldFont));
    EXPECT_EQ(ui.fontOf("Then deleted."), Font(Theme::subheadFont));
    EXPECT_EQ(ui.fontOf("Only a text."), Font(Theme::bodyFont));
    EXPECT_EQ(ui.colorOf("Only a text."), Theme::inkSoft);
    EXPECT_TRUE(ui.component("SignalDot"));
}

class SharedWithNoticeTest : public vaultviewstest::VaultViewsTest {};

TEST_F(SharedWithNoticeTest, ShowsTheTeamsOnlyWhileSharingAndFollowsTheKeys) {
    startVault();
    ViewGraph graph([this] { return VStack({Text("above"), SharedWithNotice{vault}, Text("below")}); });
    Inspector ui(graph);

    // No organisation: no text, and no other node of the notice's.
    keys(keysJson(true));
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"above", "below"}));
    EXPECT_FALSE(ui.find([](const Node& n) { return n.kind == NodeKind::symbol; }));
    EXPECT_FALSE(sharedWithNoticeIfSharing(vault).has_value());

    keys(keysJson(true, {{&acme, "Acme"}}));
    rt.runUntilIdle();
    EXPECT_TRUE(ui.hasText("Shared with Acme's security team"));
    EXPECT_EQ(ui.colorOf("Shared with Acme's security team"), Theme::ink);
    ASSERT_TRUE(sharedWithNoticeIfSharing(vault));

    keys(keysJson(true, {{&acme, "Acme"}, {&globex, "Globex"}}));
    rt.runUntilIdle();
    EXPECT_TRUE(ui.hasText("Shared with " + *vault->sharedWithWords()));

    // Signed out, the keys are not current: gone at the next render.
    account->signOut();
    rt.runUntilIdle();
    graph.setNeedsRender();
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"above", "below"}));
}

TEST_F(SharedWithNoticeTest, TheConfirmViewGetsTheNoticeOverTheVault) {
    startVault();
    ConfirmView view = withSharedWithNotice(ConfirmView(
                                                nullptr, UnlockEvent{}, [] {}, 800),
                                            vault);
    EXPECT_EQ(view.vault, vault.get());
    ASSERT_TRUE(view.sharedWithNotice);
    keys(keysJson(true));
    EXPECT_FALSE(view.sharedWithNotice());
    keys(keysJson(true, {{&acme, "Acme"}}));
    EXPECT_TRUE(view.sharedWithNotice());
}

}  // namespace
