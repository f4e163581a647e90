#include "Kestrane/views/owner/OwnerGate.h"

#include "tests/Kestrane/views/owner/OwnerProofTest.h"

using namespace vestagon;
using namespace ownertest;
using namespace platform::ui;
using Purpose = KestraneStore::OwnerPurpose;

namespace {

/// A view with one protected switch, as the settings sheets have them.
struct GatedScreen {
    static constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};
    std::function<void(Binding<std::optional<OwnerAction>>)> press;

    View body(ViewContext& ctx) const {
        Binding<std::optional<OwnerAction>> ownerFor = ctx.state(kOwnerFor, std::nullopt);
        auto act = press;
        return VStack({Button("Switch e-mail alerts off", [act, ownerFor] { act(ownerFor); })})
            .modifier(OwnerGate{ownerFor});
    }
};

class OwnerGateTest : public OwnerProofTest {
protected:
    int runs = 0;
    /// Whether a sheet was up when the action ran.
    std::vector<bool> sheetUpWhenRun;
    /// How the button asks: through runAsOwner, else askOwnerThenRun.
    bool onlyWhileOn = true;
    /// When set, the button puts this action into `ownerFor` itself instead.
    std::optional<OwnerAction> direct;

    std::unique_ptr<ViewGraph> graph = std::make_unique<ViewGraph>([this] {
        return GatedScreen{[this](Binding<std::optional<OwnerAction>> pending) {
            auto action = [this] {
                ++runs;
                sheetUpWhenRun.push_back(!graph->presentations().empty());
            };
            if (direct) {
                pending.set(*direct);
            } else if (onlyWhileOn) {
                runAsOwner("Switch e-mail alerts off", "To switch e-mail alerts off. Not your login password.", pending,
                           action);
            } else {
                platform::spawn([pending, action]() -> platform::Async<void> {
                    auto request = askOwnerThenRun("Switch e-mail alerts off", "To switch alerts off.", pending,
                                                   action);
                    co_await request;
                });
            }
        }};
    });
    Inspector ui{*graph};

    void press() {
        ASSERT_TRUE(ui.press("Switch e-mail alerts off"));
        settle();
    }
    bool proofUnderWay() { return store->proofs.get().count(Purpose::action) != 0; }
};

}  // namespace

TEST_F(OwnerGateTest, WhileTheGuardIsOffTheActionRunsAtOnce) {
    start(true, true);
    ASSERT_TRUE(ui.press("Switch e-mail alerts off"));
    EXPECT_EQ(runs, 1) << "before runAsOwner returned";
    settle();
    EXPECT_TRUE(touch.reasons.empty());
    EXPECT_FALSE(ui.hasSheet());
}

TEST_F(OwnerGateTest, WhileTheGuardIsOnAPassedFingerprintRunsTheActionWithoutASheet) {
    start(true, true, true);
    ASSERT_TRUE(ui.press("Switch e-mail alerts off"));
    EXPECT_EQ(runs, 0);
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(touch.reasons, std::vector<std::string>{"Switch e-mail alerts off"});
    EXPECT_FALSE(ui.hasSheet());
    EXPECT_FALSE(proofUnderWay());
}

TEST_F(OwnerGateTest, TheSheetOpensAtThePINAndTheActionRunsOnceAfterItClosed) {
    start(false, true, true);
    press();
    ASSERT_TRUE(ui.hasSheet());
    Inspector sheet = ui.sheet();
    EXPECT_TRUE(sheet.hasText("Enter your Vestagon PIN"));
    EXPECT_TRUE(sheet.hasText("To switch e-mail alerts off. Not your login password."));
    EXPECT_DOUBLE_EQ(sheet.root().frame.width, 420);

    enter(sheet, "", "123456");
    ASSERT_TRUE(ui.hasSheet());
    Inspector answer = ui.sheet();
    EXPECT_TRUE(answer.hasText("What was the name of your first pet?"));
    EXPECT_EQ(runs, 0);
    submitAnswer(answer, "rex");
    EXPECT_FALSE(ui.hasSheet());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sheetUpWhenRun, std::vector<bool>{false});
    settle();
    EXPECT_EQ(runs, 1);

    // Each protected change needs a proof of its own.
    press();
    ASSERT_TRUE(ui.hasSheet());
    EXPECT_TRUE(ui.sheet().hasText("Enter your Vestagon PIN"));
}

TEST_F(OwnerGateTest, CancellingRunsNothingAndTheNextRequestStartsWithTheFingerprint) {
    start(true, false, true);
    touch.replies.push_back(platform::BiometricReply::failed(platform::BiometricError::userCancel));
    press();
    ASSERT_TRUE(ui.hasSheet());
    Inspector sheet = ui.sheet();
    EXPECT_TRUE(sheet.hasText("Enter your Vestagon PIN"));
    EXPECT_TRUE(proofUnderWay());

    EXPECT_TRUE(sheet.pressShortcut("escape"));
    settle();
    EXPECT_FALSE(ui.hasSheet());
    EXPECT_FALSE(proofUnderWay());
    EXPECT_EQ(runs, 0);

    press();
    EXPECT_EQ(touch.reasons.size(), 2u);
    EXPECT_EQ(runs, 1);
}

TEST_F(OwnerGateTest, AskingDirectlyAlwaysAsksAndEveryRequestHasASheetOfItsOwn) {
    start(false, false);
    onlyWhileOn = false;
    press();
    ASSERT_TRUE(ui.hasSheet()) << "asked although the guard is off";
    ASSERT_TRUE(ui.sheet().type("", "12"));
    EXPECT_EQ(ui.sheet().field("")->as<TextFieldData>().text.get(), "12");

    // A second request while the sheet is up replaces it with a fresh one.
    press();
    ASSERT_TRUE(ui.hasSheet());
    EXPECT_EQ(ui.sheet().field("")->as<TextFieldData>().text.get(), "");
    Inspector sheet = ui.sheet();
    enter(sheet, "", "123456");
    EXPECT_EQ(runs, 1);
}

TEST_F(OwnerGateTest, AFingerThatPassesAfterTheSheetWasCancelledRunsNothingThenOrLater) {
    start(true, false, true);
    touch.seconds = 1;
    int early = 0;
    direct = OwnerAction{platform::UUID::random(), "Switch e-mail alerts off", "To switch alerts off.",
                         [&] { ++early; }};
    press();
    ASSERT_TRUE(ui.hasSheet());
    ASSERT_TRUE(ui.sheet().press("Use the fingerprint reader"));
    rt.runUntilIdle();
    ASSERT_TRUE(ui.sheet().hasText("Checking the fingerprint reader"));
    EXPECT_TRUE(ui.sheet().pressShortcut("escape"));  // "Cancel" stays while the prompt is up
    rt.runUntilIdle();
    EXPECT_FALSE(ui.hasSheet());

    rt.advance(1);  // the finger passes after all
    settle();
    EXPECT_EQ(early, 0);

    // The next request is cancelled too: still nothing runs, neither it nor the earlier one.
    direct->id = platform::UUID::random();
    direct->run = [this] { ++runs; };
    press();
    ASSERT_TRUE(ui.hasSheet());
    EXPECT_TRUE(ui.sheet().pressShortcut("escape"));
    settle();
    EXPECT_FALSE(ui.hasSheet());
    EXPECT_EQ(early, 0);
    EXPECT_EQ(runs, 0);
}
