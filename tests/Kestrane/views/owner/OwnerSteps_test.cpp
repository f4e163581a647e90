// The secret-answer step and the Touch ID step on their own, with the caller's functions scripted.
#include <gtest/gtest.h>

#include <deque>

#include "Kestrane/views/owner/FingerprintStep.h"
#include "Kestrane/views/owner/SecretAnswerStep.h"
#include "platform/ui/Inspector.h"
#include "shared/Theme.h"
#include "tests/support/VirtualTime.h"

using namespace vestagon;
using namespace platform::ui;
using platform::Async;

namespace {

class SecretAnswerStepTest : public testsupport::VirtualTimeTest {
protected:
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> checked;
    int cancels = 0;
    bool withCancel = true;

    std::unique_ptr<ViewGraph> graph = std::make_unique<ViewGraph>([this] {
        return SecretAnswerStep{"What was the name of your first pet?",
                                [this](std::string answer) -> Async<std::optional<std::string>> {
                                    checked.push_back(answer);
                                    co_await platform::sleepFor(1);
                                    std::optional<std::string> refusal;
                                    if (!answers.empty()) {
                                        refusal = answers.front();
                                        answers.pop_front();
                                    }
                                    co_return refusal;
                                },
                                withCancel ? std::function<void()>([this] { ++cancels; }) : nullptr};
    });
    Inspector ui{*graph};

    void SetUp() override {
        graph->setProposedSize({364, 500});
        ui.root();
        rt.runUntilIdle();
    }
    bool focused() {
        const auto& binding = ui.field("Answer")->as<TextFieldData>().focused;
        return binding && binding->get();
    }
};

}  // namespace

TEST_F(SecretAnswerStepTest, NothingIsCheckedUntilSomethingIsTypedAndASpaceCounts) {
    EXPECT_TRUE(ui.field("Answer")->as<TextFieldData>().secure);
    EXPECT_TRUE(focused());
    EXPECT_TRUE(ui.isDisabled("Check answer"));
    EXPECT_TRUE(ui.submit("Answer"));
    rt.runUntilIdle();
    EXPECT_TRUE(checked.empty());

    ASSERT_TRUE(ui.type("Answer", " "));
    EXPECT_FALSE(ui.isDisabled("Check answer"));
    EXPECT_TRUE(ui.submit("Answer"));
    rt.runUntilIdle();
    EXPECT_EQ(checked, std::vector<std::string>{" "});
}

TEST_F(SecretAnswerStepTest, ARefusalReplacesTheReminderEmptiesTheFieldAndRefocuses) {
    EXPECT_EQ(ui.colorOf("A wrong answer takes a photo."), Theme::inkSoft);
    answers.push_back("Wrong answer. Photo taken.");
    ASSERT_TRUE(ui.type("Answer", "Rex"));
    ASSERT_TRUE(ui.press("Check answer"));
    Binding<bool> focus = *ui.field("Answer")->as<TextFieldData>().focused;
    focus.set(false);

    // While the check runs the whole step is still.
    EXPECT_TRUE(ui.isDisabled("Checking"));
    EXPECT_TRUE(ui.isDisabled("Answer"));
    EXPECT_FALSE(ui.pressShortcut("escape"));
    EXPECT_EQ(cancels, 0);

    rt.advance(1);
    EXPECT_EQ(checked, std::vector<std::string>{"Rex"});
    EXPECT_TRUE(ui.hasText("Wrong answer. Photo taken."));
    EXPECT_FALSE(ui.hasText("A wrong answer takes a photo."));
    EXPECT_EQ(ui.colorOf("Wrong answer. Photo taken."), Theme::danger);
    EXPECT_EQ(ui.field("Answer")->as<TextFieldData>().text.get(), "");
    EXPECT_TRUE(focused());

    // Typing keeps the sentence; an accepted answer keeps its text.
    ASSERT_TRUE(ui.type("Answer", "Rex the dog"));
    EXPECT_TRUE(ui.hasText("Wrong answer. Photo taken."));
    ASSERT_TRUE(ui.press("Check answer"));
    rt.advance(1);
    EXPECT_EQ(ui.field("Answer")->as<TextFieldData>().text.get(), "Rex the dog");
    EXPECT_TRUE(ui.pressShortcut("escape"));
    EXPECT_EQ(cancels, 1);
}

TEST_F(SecretAnswerStepTest, WithoutCancelThereIsNoCancelAndEscapeDoesNothing) {
    withCancel = false;
    graph->setNeedsRender();
    EXPECT_EQ(ui.button("Cancel"), nullptr);
    EXPECT_FALSE(ui.pressShortcut("escape"));
    // A long question wraps over as many lines as it needs.
    const Node* question = ui.text("What was the name of your first pet?");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->as<TextData>().lineLimit, std::nullopt);
    EXPECT_EQ(question->as<TextData>().alignment, TextAlignment::center);
}

TEST(FingerprintStepTest, ButtonsOrTheProgressLineAndCancelOnlyWhenGiven) {
    platform::VirtualRuntime rt;
    int runs = 0, skips = 0, cancels = 0;
    bool checking = false;
    bool withCancel = true;
    ViewGraph graph([&] {
        return FingerprintStep{"Is it you?",
                               "This takes the fingerprint reader, or your Vestagon PIN, never your login "
                               "password.",
                               "Use the fingerprint reader",
                               "Use your PIN",
                               "the fingerprint reader",
                               checking,
                               [&] { ++runs; },
                               [&] { ++skips; },
                               withCancel ? std::function<void()>([&] { ++cancels; }) : nullptr};
    });
    graph.setProposedSize({364, 500});
    Inspector ui(graph);

    EXPECT_TRUE(ui.hasText("Is it you?"));
    EXPECT_TRUE(ui.press("Use the fingerprint reader"));
    EXPECT_TRUE(ui.press("Use your PIN"));
    EXPECT_EQ(ui.button("Use your PIN")->as<ButtonData>().shortcut, std::nullopt);
    EXPECT_TRUE(ui.pressShortcut("escape"));
    EXPECT_EQ(std::vector<int>({runs, skips, cancels}), std::vector<int>({1, 1, 1}));

    checking = true;
    graph.setNeedsRender();
    EXPECT_TRUE(ui.hasText("Checking the fingerprint reader"));
    EXPECT_EQ(ui.button("Use the fingerprint reader"), nullptr);
    EXPECT_EQ(ui.button("Use your PIN"), nullptr);
    EXPECT_TRUE(ui.pressShortcut("escape")) << "Cancel stays while the prompt is up";

    withCancel = false;
    graph.setNeedsRender();
    EXPECT_FALSE(ui.pressShortcut("escape"));
}
