// The Unlocks pane's detail facts: a fixed order whatever was filled, each row on its own condition.
#include <gtest/gtest.h>

#include "Kestrane/advanced/UnlocksPaneLayout.h"

namespace {

using vestagon::GroupItem;
using vestagon::UnlocksPaneLayout;

std::vector<std::string> ids(const std::vector<GroupItem>& facts) {
    std::vector<std::string> out;
    for (const auto& f : facts) out.push_back(f.id);
    return out;
}

TEST(DetailFactsTest, FixedOrderEachRowOnItsOwnCondition) {
    UnlocksPaneLayout::Detail empty;
    EXPECT_TRUE(vestagon::detailFacts(empty).empty());

    // Filled in reverse order of display: the rows still come in their fixed order.
    UnlocksPaneLayout::Detail all;
    all.vaultState = "Saved";
    all.emailLine = "Sent";
    all.wrongTries = "2 wrong PINs";
    all.event.location = vestagon::UnlockLocation{.lat = 1, .lon = 2, .accuracy = 5, .place = std::nullopt};
    all.event.alsoOpened = "Mail";
    all.openedName = "'Tax.pdf'";
    all.event.openedTimes = "Opened 2 times";
    all.event.showsClip = true;
    const auto facts = vestagon::detailFacts(all);
    EXPECT_EQ(ids(facts), (std::vector<std::string>{"video", "opened", "also", "where", "tries", "email", "vault"}));
    EXPECT_EQ(facts[0], (GroupItem{.id = "video", .symbol = "video", .title = "5-second video",
                                   .sub = "Recorded after the photo", .value = ""}));
    EXPECT_EQ(facts[1], (GroupItem{.id = "opened", .symbol = "doc.text", .title = "Opened", .sub = "Opened 2 times",
                                   .value = "'Tax.pdf'"}));
    EXPECT_EQ(facts[3].value, "Location attached");
    for (const auto& f : facts) {
        EXPECT_EQ(f.tone, std::nullopt) << f.id;
        EXPECT_FALSE(f.opens) << f.id;
    }

    struct Case {
        const char* name;
        void (*fill)(UnlocksPaneLayout::Detail&);
        std::string id;
        std::string title;
        std::optional<std::string> sub;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"clip with sound", [](auto& d) { d.event.showsClip = true; d.clipHasSound = true; }, "video", "5-second video",
         "Recorded after the photo, with sound", ""},
        {"opened afterwards", [](auto& d) { d.openedName = "Mail"; d.thenOpened = true; }, "opened", "Then opened",
         std::nullopt, "Mail"},
        {"named place", [](auto& d) { d.event.location = vestagon::UnlockLocation{.lat = 0, .lon = 0, .accuracy = 0, .place = "Berlin"}; },
         "where", "Where", std::nullopt, "Near Berlin"},
        {"the other fields make no row", [](auto& d) { d.thenOpened = true; d.hasPhoto = true; d.canOpenVault = true; },
         "", "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        UnlocksPaneLayout::Detail d;
        c.fill(d);
        const auto got = vestagon::detailFacts(d);
        if (c.id.empty()) {
            EXPECT_TRUE(got.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].id, c.id) << c.name;
        EXPECT_EQ(got[0].title, c.title) << c.name;
        EXPECT_EQ(got[0].sub, c.sub) << c.name;
        EXPECT_EQ(got[0].value, c.value) << c.name;
    }
}

}  // namespace
