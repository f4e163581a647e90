#include <gtest/gtest.h>

#include <cmath>

#include "Kestrane/design/BrandAlertStyle.h"
#include "Kestrane/design/BrandMark.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/SmallPhoto.h"
#include "Kestrane/design/StatusCard.h"
#include "platform/host/QtTextMeasurer.h"
#include "platform/host/Window.h"
#include "platform/ui/Inspector.h"
#include "shared/Theme.h"
#include "tests/support/OffscreenUi.h"

using namespace vestagon;
using namespace platform::ui;

namespace {

class LookTest : public testsupport::OffscreenUiTest {
protected:
    /// The drawn colour (0xRRGGBB) at (x, y) of `view` on the window ground.
    std::uint32_t pixel(const std::function<View()>& view, ColorScheme scheme, int x, int y) {
        platform::host::Window window([&] { return view().background(Fill(Theme::ground)); }, {.colorScheme = scheme});
        QImage image = window.snapshot(1);
        return image.pixel(x, y) & 0xFFFFFFu;
    }
    static void expectNear(std::uint32_t got, std::uint32_t want, int tolerance = 3) {
        for (int shift : {16, 8, 0}) {
            int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
            EXPECT_LE(std::abs(g - w), tolerance) << std::hex << "got 0x" << got << " want 0x" << want;
        }
    }
    static std::uint32_t blend(std::uint32_t top, double alpha, std::uint32_t under) {
        std::uint32_t out = 0;
        for (int shift : {16, 8, 0}) {
            double t = (top >> shift) & 0xFF, u = (under >> shift) & 0xFF;
            out |= static_cast<std::uint32_t>(std::lround(t * alpha + u * (1 - alpha))) << shift;
        }
        return out;
    }
};

TEST_F(LookTest, StatusCardIsTheBrandGradientInLightAndAPlainCardInDark) {
    auto card = [] { return View(StatusCard{"ON", Headline{"On."}}).frame({.width = 300}).padding(20); };
    // Near the top-leading corner the gradient is still blue; near the bottom-trailing one it is violet.
    std::uint32_t start = pixel(card, ColorScheme::light, 20 + 14, 20 + 14);
    std::uint32_t end = pixel(card, ColorScheme::light, 20 + 300 - 14, 20 + 100);
    EXPECT_GT(start & 0xFF, 0xE0u);
    EXPECT_LT((start >> 16) & 0xFF, 0x50u);
    EXPECT_GT((end >> 16) & 0xFF, (start >> 16) & 0xFF);
    expectNear(pixel(card, ColorScheme::dark, 20 + 150, 20 + 10), 0x1A1A1C);
}

TEST_F(LookTest, ADisabledPrimaryButtonDimsItsCapsuleOnly) {
    auto button = [](bool disabled) {
        return [disabled] { return View(PrimaryButton{"Go", disabled, [] {}}).frame({.width = 200}).padding(10); };
    };
    expectNear(pixel(button(false), ColorScheme::light, 40, 32), 0x1F5BFF);
    expectNear(pixel(button(true), ColorScheme::light, 40, 32), blend(0x1F5BFF, 0.4, 0xF4F6FB));
    expectNear(pixel(button(true), ColorScheme::dark, 40, 32), blend(0xFF5B2E, 0.4, 0x0B0B0C));
}

TEST_F(LookTest, PhotoPlaceholderLockAndMarkUseTheirTokens) {
    auto placeholder = [] { return View(SmallPhoto{std::nullopt, false, 100, 100, 12}).padding(10); };
    expectNear(pixel(placeholder, ColorScheme::light, 60, 60), 0xDDE3EE);
    expectNear(pixel(placeholder, ColorScheme::dark, 60, 60), 0x202127);
    auto locked = [] { return View(SmallPhoto{Bitmap::filled(10, 10, 0xFF0000), true, 100, 100, 12}).padding(10); };
    expectNear(pixel(locked, ColorScheme::light, 60, 65), 0xB3BED2);  // the lock's body, never the photo
    auto mark = [] { return View(BrandMark{48}).padding(10); };
    expectNear(pixel(mark, ColorScheme::light, 34, 34), 0xFF4438);
    expectNear(pixel(mark, ColorScheme::dark, 34, 34), 0xFF5B2E);
    expectNear(pixel(mark, ColorScheme::dark, 16, 34), 0x0B0B0C);
}

TEST_F(LookTest, AnAlertWidensSoThatEachActionsTitleFitsItsCapsuleOnOneLine) {
    const std::string message = "They're deleted from this computer. Any email alert already sent stays in your inbox.";
    // Laid out as a dialog is: at its own ideal size, with the program's fonts.
    auto laidOut = [&](const std::string& action) {
        AlertConfiguration config{"Was this you?",
                                  message,
                                  {{action, ButtonRole::destructive, false, false, nullptr},
                                   {"Cancel", ButtonRole::cancel, false, true, nullptr}}};
        auto graph = std::make_unique<ViewGraph>([config] { return BrandAlertStyle().makeBody(config, {}); });
        graph->setMeasurer(std::make_shared<platform::host::QtTextMeasurer>());
        (void)graph->root();
        return graph;
    };
    auto textFrame = [](ViewGraph& graph, const std::string& words) {
        const Node* text = Inspector(graph).find(
            [&](const Node& n) { return n.kind == NodeKind::text && n.as<TextData>().text == words; });
        return text ? text->frame : Rect{};
    };
    auto shortOnes = laidOut("Delete");
    const double line = textFrame(*shortOnes, "Delete").height;
    ASSERT_GT(line, 0);
    EXPECT_EQ(shortOnes->root().frame.width, BrandAlertStyle::width) << "a dialog of short titles keeps its width";
    for (const std::string title : {"Yes, delete these photos and the video", "Yes, delete these photos and videos"}) {
        auto dialog = laidOut(title);
        EXPECT_EQ(textFrame(*dialog, title).height, line) << title << " wraps";
        EXPECT_LE(dialog->root().frame.width, BrandAlertStyle::widest) << title;
        // The message wraps where it did.
        EXPECT_EQ(textFrame(*dialog, message).height, textFrame(*shortOnes, message).height) << title;
    }
}

TEST_F(LookTest, ADialogIsTallEnoughForItsWrappedWordsAndEveryButtonWithItsMargin) {
    const std::string wasMe = "They're deleted from this computer. Any email alert already sent stays in your inbox.";
    struct Case {
        std::string title;
        std::optional<std::string> message;
        std::string action;
    };
    const std::vector<Case> cases{
        {"Was this you?", wasMe, "Yes, delete these photos"},
        {"Delete every photo and video?", std::nullopt, "Delete all"},
        // Widened for its action: the words still wrap where they are measured.
        {"Was this you?", wasMe + " " + wasMe + " " + wasMe, "Yes, delete these photos and the video"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + " / " + c.action);
        // Presented as the program presents it, and sized as its window is: at the content's own size.
        ViewGraph graph([c] {
            return EmptyView()
                .confirmationDialog(c.title, Binding<bool>::constant(true),
                                    {{c.action, ButtonRole::destructive, [] {}}}, c.message, true)
                .alertStyle(std::make_shared<BrandAlertStyle>());
        });
        graph.setMeasurer(std::make_shared<platform::host::QtTextMeasurer>());
        const auto shown = graph.presentations();
        ASSERT_EQ(shown.size(), 1u);
        const Rect dialog = shown[0]->content->frame;
        double lowest = 0;
        int buttons = 0;
        shown[0]->content->visit([&](const Node& n) {
            if (n.kind == NodeKind::button) {
                ++buttons;
                lowest = std::max(lowest, n.frame.maxY());
            }
            return true;
        });
        EXPECT_EQ(buttons, 2);
        EXPECT_GE(dialog.maxY() - lowest, 28 - 0.5) << "the last button's bottom margin";
    }
}

}  // namespace
