// The unlock list's records and views: the spoken summary, the photo-problem note, the notices block and
// the tiles.
#include <gtest/gtest.h>

#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/views/advanced/PhotoProblemNote.h"
#include "Kestrane/views/advanced/UnlocksList.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "shared/ShortDateTime.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

namespace {

using namespace platform::ui;
using vestagon::DeviceNotice;
using vestagon::UnlockEntry;
using vestagon::UnlocksList;
using Problem = vestagon::UnlockEvent::PhotoProblem;

const platform::Date noon = platform::Date::fromSince1970(1780329600);

TEST(UnlockEntryTest, SpokenSummaryJoinsThePiecesInOrderWithOneFinalStop) {
    vestagon::ScopedTextLocale pin("en_US", "America/New_York");
    const std::string date = vestagon::shortDateTime(noon);
    struct Case {
        const char* name;
        UnlockEntry entry;
        std::string spoken;
    };
    const Case cases[] = {
        {"date only", {.date = noon}, date + "."},
        {"dark photo ends with one stop",
         {.date = noon, .wrongPINs = 2, .problem = vestagon::photoProblemWords(Problem::dark)},
         date + ". 2 wrong PINs. The photo is dark: the camera may have been covered."},
        {"every piece in order",
         {.date = noon,
          .wrongPINs = 1,
          .wrongAnswers = 5,
          .opened = "'Tax.pdf'",
          .openedTimes = "Opened 2 times",
          .alsoOpened = "Also opened Mail",
          .videos = 3},
         date + ". 'Tax.pdf'. Opened 2 times. Also opened Mail. With a video. 1 wrong PIN. 5 wrong answers."},
        {"an empty piece stays", {.date = noon, .opened = ""}, date + ". ."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.entry.spokenSummary(), c.spoken) << c.name;
}

TEST(UnlockEntryTest, EqualNoticeIdsGiveDistinctRowKeys) {
    EXPECT_EQ(vestagon::rowKeys({"a", "b", "a", "a"}), (std::vector<std::string>{"a", "b", "a#1", "a#2"}));
}

TEST(PhotoProblemNoteTest, FourFormsByPlaceAndSize) {
    platform::VirtualRuntime rt;
    struct Case {
        bool overPhoto, compact;
        Color color;
        double size;
    };
    for (const Case& c : {Case{true, true, Color::white, 12}, Case{false, true, vestagon::Theme::ink, 12},
                          Case{true, false, Color::white, 13}, Case{false, false, vestagon::Theme::ink, 13}}) {
        ViewGraph graph([&] { return vestagon::PhotoProblemNote{"Dark.", c.overPhoto, c.compact}; });
        Inspector ui(graph);
        EXPECT_EQ(ui.colorOf("Dark."), c.color) << c.overPhoto << c.compact;
        EXPECT_EQ(ui.fontOf("Dark.")->size, c.size) << c.overPhoto << c.compact;
        bool band = false;
        ui.root().visit([&](const Node& n) {
            if (n.kind == NodeKind::layer) band = true;
            return true;
        });
        EXPECT_EQ(band, c.overPhoto) << "only a note over a photo lies on a band";
    }
}

class UnlocksListTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
    std::vector<UnlockEntry> entries;
    std::vector<DeviceNotice> notices;
    std::vector<std::string> calls;
    ViewGraph graph{[this] {
        return UnlocksList{entries,
                           notices,
                           [this](const platform::UUID& id) { calls.push_back(id.uuidString()); },
                           [this] { calls.push_back("clear"); },
                           [this] { calls.push_back("vault"); },
                           {GridItem::adaptive(150, infinity, 16)}};
    }};
    Inspector ui{graph};
};

TEST_F(UnlocksListTest, NoNoticesMeansNoNoticesBlock) {
    EXPECT_TRUE(ui.hasText(UnlocksList::emptyText));
    EXPECT_FALSE(ui.hasText("Your other devices"));
    EXPECT_FALSE(ui.button("Clear"));
    EXPECT_FALSE(ui.textContaining(UnlocksList::vaultLink));

    notices = {{"x", "Phone", "Vestagon was turned on.", noon}, {"x", "Phone", "Vestagon was turned on.", noon}};
    graph.setNeedsRender();
    EXPECT_TRUE(ui.hasText("Your other devices"));
    int rows = 0;
    ui.root().visit([&](const Node& n) {
        if (n.joinedText() == "Vestagon was turned on." && n.kind == NodeKind::text) ++rows;
        return true;
    });
    EXPECT_EQ(rows, 2) << "two notices with one id stay two rows";
    EXPECT_TRUE(ui.press("Clear"));
    EXPECT_TRUE(ui.press(UnlocksList::vaultLink));
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "vault"}));
}

TEST_F(UnlocksListTest, ATileIsOneButtonThatSelectsItsUnlockOnce) {
    const auto id = platform::UUID::random();
    int imageCalls = 0;
    entries = {{.id = id,
                .image =
                    [&] {
                        ++imageCalls;
                        return std::optional<Bitmap>();
                    },
                .date = noon,
                .wrongPINs = 1,
                .problem = "No photo: the camera couldn't be used.",
                .videos = 3}};
    graph.setNeedsRender();
    EXPECT_FALSE(ui.hasText(UnlocksList::emptyText));
    EXPECT_TRUE(ui.hasText("1 wrong PIN"));
    EXPECT_EQ(ui.colorOf("No photo: the camera couldn't be used."), vestagon::Theme::ink) << "no photo: no band";
    EXPECT_GE(imageCalls, 1);
    // Anywhere in the tile is the one button, found by its spoken summary.
    const std::string spoken = entries[0].spokenSummary();
    EXPECT_TRUE(ui.press(spoken));
    EXPECT_EQ(calls, std::vector<std::string>{id.uuidString()});
    EXPECT_EQ(ui.button("1 wrong PIN"), ui.button(spoken)) << "a line of the tile is part of the same button";
}

}  // namespace
