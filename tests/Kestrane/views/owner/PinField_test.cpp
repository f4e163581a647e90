#include "Kestrane/views/owner/PinField.h"

#include <gtest/gtest.h>

#include <deque>

#include "Kestrane/views/owner/PinEntry.h"
#include "platform/ui/Inspector.h"
#include "shared/Theme.h"
#include "tests/support/VirtualTime.h"

using namespace vestagon;
using namespace platform::ui;
using platform::Async;

TEST(PinEntryTest, KeepsTheFirstSixNumbersOfAnyScriptAndHandsSixOnOnce) {
    struct Case {
        const char* before;
        const char* typed;
        const char* digits;
        std::optional<std::string> handed;
    };
    for (const auto& c : {
             Case{"", "12-34-56", "123456", "123456"}, Case{"", "1234567", "123456", "123456"},
             Case{"123456", "1234567", "123456", std::nullopt},  // a seventh digit changes nothing
             Case{"12", "12a ,", "12", std::nullopt},
             Case{"", "\u0661\u0662\u0663", "\u0661\u0662\u0663", std::nullopt},  // Arabic-Indic digits
             Case{"", "12\u00bd456", "12\u00bd456", "12\u00bd456"},               // a vulgar fraction is a number
             Case{"", "\U0001D7E0", "\U0001D7E0", std::nullopt},                  // a mathematical digit
         }) {
        SCOPED_TRACE(c.typed);
        PinEntry entry;
        entry.digits = c.before;
        EXPECT_EQ(entry.accept(c.typed), c.handed);
        EXPECT_EQ(entry.digits, c.digits);
    }
}

TEST(PinEntryTest, OnlyANewCharacterClearsTheMessage) {
    PinEntry entry;
    entry.digits = "123";
    entry.message = "Wrong PIN. Photo taken.";
    entry.accept("12");  // a deleted digit
    EXPECT_EQ(entry.message, "Wrong PIN. Photo taken.");
    entry.accept("124");
    EXPECT_EQ(entry.message, std::nullopt);
}

namespace {

class PinFieldTest : public testsupport::VirtualTimeTest {
protected:
    /// The answers the check gives, in order (none: accepted), each after `seconds` of virtual time.
    std::deque<std::optional<std::string>> answers;
    double seconds = 1;
    std::vector<std::string> checked;
    int cancels = 0;
    bool withSubtitle = true;
    bool withCancel = true;

    std::unique_ptr<ViewGraph> graph = std::make_unique<ViewGraph>([this] {
        return PinField{
            "Enter your Vestagon PIN",
            withSubtitle ? std::optional<std::string>("To quit Vestagon. Not your login password.") : std::nullopt,
            [this](std::string digits) -> Async<std::optional<std::string>> {
                checked.push_back(digits);
                co_await platform::sleepFor(seconds);
                std::optional<std::string> answer;
                if (!answers.empty()) {
                    answer = answers.front();
                    answers.pop_front();
                }
                co_return answer;
            },
            withCancel ? std::function<void()>([this] { ++cancels; }) : nullptr};
    });
    Inspector ui{*graph};

    void SetUp() override {
        graph->setProposedSize({364, 400});
        ui.root();
        rt.runUntilIdle();
    }

    int filledDots() {
        int n = 0;
        ui.root().visit([&](const Node& node) {
            if (node.kind == NodeKind::shape && node.as<ShapeData>().shape.kind == Shape::Kind::circle &&
                node.as<ShapeData>().fill == ShapeStyle(Theme::ink))
                ++n;
            return true;
        });
        return n;
    }
    int dots() {
        int n = 0;
        ui.root().visit([&](const Node& node) {
            if (node.kind == NodeKind::shape && node.as<ShapeData>().stroke == ShapeStyle(Theme::inkSoft)) ++n;
            return true;
        });
        return n;
    }
    double dotsOffset() {
        const Node* offset = ui.find([](const Node& n) { return n.kind == NodeKind::offset; });
        return offset ? offset->as<OffsetData>().x : 0;
    }
    std::string typed() { return ui.field("")->as<TextFieldData>().text.get(); }
    bool focused() {
        const auto& binding = ui.field("")->as<TextFieldData>().focused;
        return binding && binding->get();
    }
    /// Types into the hidden field and lets the hooks run.
    void type(std::string text) {
        ASSERT_TRUE(ui.type("", std::move(text)));
        rt.runUntilIdle();
    }
};

}  // namespace

TEST_F(PinFieldTest, APasteBecomesSixDotsAndOneCheckThatKeepsTheFieldBusy) {
    EXPECT_EQ(dots(), 6);
    EXPECT_EQ(filledDots(), 0);
    EXPECT_TRUE(focused()) << "the field takes the focus when shown";

    type("12-34-56");
    EXPECT_EQ(checked, std::vector<std::string>{"123456"});
    EXPECT_EQ(typed(), "123456");
    EXPECT_EQ(filledDots(), 6);
    // While the check runs: no typing, no Return, no Cancel.
    EXPECT_FALSE(ui.type("", "1"));
    EXPECT_FALSE(ui.submit(""));
    EXPECT_FALSE(ui.pressShortcut("escape"));
    EXPECT_EQ(cancels, 0);

    // Accepted: the six dots stay filled, but the field keeps no copy of the PIN, neither its digits nor its text.
    rt.advance(seconds);
    EXPECT_EQ(filledDots(), 6);
    EXPECT_EQ(typed(), "");
    EXPECT_FALSE(ui.isDisabled(""));
    EXPECT_TRUE(ui.submit(""));  // Return with nothing typed checks nothing
    rt.runUntilIdle();
    EXPECT_EQ(checked.size(), 1u);

    // Typed again, the dots count from the first digit, and the same six digits are checked again.
    type("1");
    EXPECT_EQ(filledDots(), 1);
    type("1234567");  // a seventh digit is dropped
    EXPECT_EQ(checked, (std::vector<std::string>{"123456", "123456"}));
}

TEST_F(PinFieldTest, ARefusalShowsItsSentenceShakesEmptiesAndRefocuses) {
    answers.push_back("Wrong PIN. Photo taken.");
    type("111111");
    Binding<bool> focus = *ui.field("")->as<TextFieldData>().focused;
    focus.set(false);
    rt.advance(seconds);

    EXPECT_TRUE(ui.hasText("Wrong PIN. Photo taken."));
    EXPECT_EQ(ui.colorOf("Wrong PIN. Photo taken."), Theme::danger);
    EXPECT_EQ(filledDots(), 0);
    EXPECT_EQ(typed(), "");
    EXPECT_TRUE(focused());

    // The dots swing twice, 10 points each way, and come to rest in place.
    double least = 0, most = 0;
    for (int frame = 0; frame < 40; ++frame) {
        rt.advance(1.0 / 60);
        ui.root();
        least = std::min(least, dotsOffset());
        most = std::max(most, dotsOffset());
    }
    EXPECT_LT(least, -9);
    EXPECT_GT(most, 9);
    EXPECT_NEAR(dotsOffset(), 0, 1e-9);

    // The same wrong PIN again is a new check; a digit clears the sentence.
    type("1");
    EXPECT_FALSE(ui.hasText("Wrong PIN. Photo taken."));
    type("111111");
    EXPECT_EQ(checked, (std::vector<std::string>{"111111", "111111"}));
}

TEST_F(PinFieldTest, AnEmptyRefusalEmptiesAndRefocusesWithoutAShakeOrASentence) {
    answers = {""};
    type("222222");
    ui.field("")->as<TextFieldData>().focused->set(false);
    rt.advance(seconds);
    EXPECT_EQ(filledDots(), 0);
    EXPECT_EQ(typed(), "");
    EXPECT_TRUE(focused());
    EXPECT_TRUE(ui.hasText(" "));
    for (int frame = 0; frame < 30; ++frame) {
        rt.advance(1.0 / 60);
        EXPECT_NEAR(dotsOffset(), 0, 1e-9);
    }
}

TEST_F(PinFieldTest, TheFieldTakesTheFocusWhenItsWindowBecomesKeyAndOnATap) {
    Binding<bool> focus = *ui.field("")->as<TextFieldData>().focused;
    Environment env;
    env.controlActiveState = ControlActiveState::inactive;
    graph->setBaseEnvironment(env);
    focus.set(false);
    rt.runUntilIdle();
    EXPECT_FALSE(focused());

    env.controlActiveState = ControlActiveState::key;
    graph->setBaseEnvironment(env);
    ui.root();
    rt.runUntilIdle();
    EXPECT_TRUE(focused());

    focus.set(false);
    EXPECT_TRUE(ui.tap(ui.text("Enter your Vestagon PIN")));
    EXPECT_TRUE(focused());
}

TEST_F(PinFieldTest, WithoutSubtitleOrCancelOnlyTheTitleTheDotsAndTheMessageLineShow) {
    EXPECT_TRUE(ui.hasText("To quit Vestagon. Not your login password."));
    EXPECT_TRUE(ui.pressShortcut("escape"));
    EXPECT_EQ(cancels, 1);

    withSubtitle = false;
    withCancel = false;
    graph->setNeedsRender();
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Enter your Vestagon PIN", " "}));
    EXPECT_EQ(ui.button("Cancel"), nullptr);
    EXPECT_EQ(ui.fontOf("Enter your Vestagon PIN"), Theme::titleFont.get());
}
