#include "Kestrane/views/owner/GuardedLayout.h"

#include <gtest/gtest.h>

#include "Kestrane/views/owner/GuardedOwnerControls.h"
#include "platform/ui/Inspector.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"
#include "tests/support/VirtualTime.h"

using namespace vestagon;
using namespace platform::ui;

namespace {

class GuardedLayoutTest : public testsupport::VirtualTimeTest {
protected:
    ScopedTextLocale locale{"en_US", "UTC"};
    GuardedLayout layout{std::nullopt,
                         platform::Date::fromSince1970(1700000000),  // 22:13 UTC
                         std::nullopt,
                         752,
                         "This computer is guarded.",
                         std::nullopt,
                         std::nullopt,
                         std::nullopt,
                         false,
                         std::nullopt,
                         false,
                         false,
                         false,
                         EmptyView(),
                         Text("controls")};
    ViewGraph graph{[this] { return View(layout); }};
    Inspector ui{graph};

    static Bitmap photo() { return Bitmap::filled(334, 400, 0x808080); }
    void redraw() { graph.setNeedsRender(); }
    const Node* card() { return ui.component("GuardedPhotoCard"); }
};

}  // namespace

TEST_F(GuardedLayoutTest, APlainUnlockWithoutAPhoto) {
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Vestagon", "This computer is guarded.",
                                                    "This unlock was "
                                                    "recorded.",
                                                    "Unlock recorded 10:13\u202fPM", "controls"}));
    EXPECT_EQ(ui.fontOf("This computer is guarded."), customFont(TextStyle::largeTitle, JakartaWeight::extraBold, 30));
    EXPECT_EQ(ui.colorOf("This unlock was recorded."), Theme::inkSoft);
    EXPECT_NE(ui.byAccessibilityLabel("No photo"), nullptr);
    EXPECT_NE(ui.component("Silhouette"), nullptr);
    EXPECT_EQ(graph.root().frame.size(), (Size{420, 752}));
}

TEST_F(GuardedLayoutTest, StatusWordsFollowThePhotoTheVideoAndTheTrigger) {
    struct Case {
        bool image, video, opening;
        const char* words;
    };
    for (auto c : {Case{true, true, false, "Photo and video taken"}, Case{true, false, true, "Photo taken"},
                   Case{false, true, true, "Video taken"}, Case{false, false, true, "Opening recorded"},
                   Case{false, false, false, "Unlock recorded"}}) {
        layout.image = c.image ? std::optional(photo()) : std::nullopt;
        layout.hasVideo = c.video;
        layout.isOpening = c.opening;
        redraw();
        EXPECT_TRUE(ui.hasText(std::string(c.words) + " 10:13\u202fPM")) << c.words;
    }
}

TEST_F(GuardedLayoutTest, ATriggerItsCountsWhatElseWasOpenedAndTheProblemLine) {
    layout.image = photo();
    layout.subtext = "Someone opened 'Taxes' on your computer.";
    layout.openedTimes = "Opened 3 times";
    layout.alsoOpened = "Also opened Mail";
    layout.isOpening = true;
    layout.reason = "The photo is dark: the camera may have been covered.";
    redraw();
    EXPECT_EQ(ui.texts(),
              (std::vector<std::string>{"Vestagon", "This computer is guarded.",
                                        "Someone opened 'Taxes' on your computer.", "Opened 3 times",
                                        "Also opened Mail", "The photo is dark: the camera may have been covered.",
                                        "Photo taken 10:13\u202fPM", "controls"}));
    EXPECT_EQ(ui.colorOf("Opened 3 times"), Theme::danger);
    EXPECT_EQ(ui.fontOf("Also opened Mail"), customFont(TextStyle::callout, JakartaWeight::semiBold, 15));
    EXPECT_NE(ui.byAccessibilityLabel("The photo just taken of whoever opened it"), nullptr);

    layout.photoOfOpening = false;
    layout.subtext = "";  // shown as it is, even empty
    redraw();
    EXPECT_NE(ui.byAccessibilityLabel("The photo just taken of whoever unlocked this computer"), nullptr);
    EXPECT_TRUE(ui.hasText(""));
    EXPECT_FALSE(ui.hasText("This unlock was photographed with this computer's camera."));
}

TEST_F(GuardedLayoutTest, TheRecordingRowShowsOnlyWhileAClipIsRecorded) {
    layout.recording = true;
    redraw();
    EXPECT_TRUE(ui.hasText("Recording a 5-second video"));
    EXPECT_NE(ui.byAccessibilityLabel("Recording a 5-second video"), nullptr);
    layout.recordingSound = true;
    redraw();
    EXPECT_TRUE(ui.hasText("Recording a 5-second video with sound"));
    layout.recording = false;
    redraw();
    EXPECT_FALSE(ui.hasText("Recording a 5-second video with sound"));
}

TEST_F(GuardedLayoutTest, ThePhotoCardGivesWayWhenTightAndStopsAtItsPortraitHeight) {
    layout.image = photo();
    layout.height = 1200;
    redraw();
    EXPECT_NEAR(card()->frame.height, GuardedLayout::photoCardMaxHeight(420), 0.5);
    EXPECT_NEAR(GuardedLayout::photoCardMaxHeight(420), 435.9, 0.05);

    layout.alsoOpened = "Also opened 'A very long file name that wraps over more than one line', Mail and 3 more";
    layout.height = 560;
    redraw();
    double tight = card()->frame.height;
    EXPECT_LT(tight, 435);
    EXPECT_GE(tight, 64);
    const Node* also = ui.text(*layout.alsoOpened);
    EXPECT_GT(also->frame.height, 20) << "the wrapping line keeps all its lines";
    const Node* controls = ui.text("controls");
    EXPECT_LE(controls->frame.maxY(), 560 - 28 + 0.5);
}

TEST(GuardedOwnerControlsTest, TheThreeArrangements) {
    platform::VirtualRuntime rt;
    int biometric = 0, fallback = 0;
    GuardedOwnerControls controls{"the fingerprint reader", true, false, [&] { ++biometric; }, [&] { ++fallback; }};
    ViewGraph graph([&] { return View(controls); });
    graph.setProposedSize({364, 200});
    Inspector ui(graph);

    EXPECT_TRUE(ui.press("Owner? Confirm with the fingerprint reader"));
    EXPECT_TRUE(ui.press("Use Vestagon PIN and secret answer"));
    EXPECT_EQ(ui.button("Use Vestagon PIN and secret answer")->as<ButtonData>().shortcut, std::nullopt);
    controls.hasAnswer = false;
    graph.setNeedsRender();
    EXPECT_TRUE(ui.press("Use Vestagon PIN"));

    controls.checking = true;
    graph.setNeedsRender();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Checking the fingerprint reader"});
    EXPECT_EQ(graph.root().frame.size(), (Size{364, 44}));

    controls.biometryName = std::nullopt;  // checking stays true
    graph.setNeedsRender();
    EXPECT_TRUE(ui.press("Owner? Enter Vestagon PIN"));
    EXPECT_EQ(biometric, 1);
    EXPECT_EQ(fallback, 3);
}
