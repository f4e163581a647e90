// The first fingerprint check: its states with their texts and buttons, under either method's name.
#include <gtest/gtest.h>

#include "Kestrane/onboarding/TouchIDCheckLayout.h"
#include "Kestrane/onboarding/TouchIDCheckView.h"
#include "tests/Kestrane/onboarding/OnboardingTest.h"

namespace {

using namespace platform::ui;
using platform::BiometricError;
using platform::BiometricReply;
using vestagon::TouchIDCheckLayout;
using vestagon::TouchIDCheckView;
using vestagon::TouchIDEnrolment;

class TouchIDCheckTest : public onboardingtest::OnboardingTest {
protected:
    int dones = 0;
    std::optional<TouchIDCheckView::Enrol> enrol;  // none: the live enrolment over the fake biometrics
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open(bool biometrics) {
        start(false, true);
        touch.available = biometrics;
        graph = std::make_unique<ViewGraph>([this] {
            auto done = [this] { ++dones; };
            return enrol ? TouchIDCheckView(done, *enrol) : TouchIDCheckView(done);
        });
        ui = std::make_unique<Inspector>(*graph);
    }
    std::vector<std::string> buttons() {
        std::vector<std::string> titles;
        for (const char* t :
             {"Continue", "Check with the fingerprint reader", "Try again", "Continue without the fingerprint reader"})
            if (ui->button(t)) titles.emplace_back(t);
        return titles;
    }
};

TEST_F(TouchIDCheckTest, WithoutBiometricsOnlyContinueAndNoPrompt) {
    open(false);
    EXPECT_TRUE(ui->hasText(TouchIDCheckLayout::unavailableText));
    EXPECT_EQ(buttons(), std::vector<std::string>{"Continue"});
    ASSERT_TRUE(ui->press("Continue"));
    rt.runUntilIdle();
    EXPECT_EQ(dones, 1);
    EXPECT_TRUE(touch.reasons.empty());
}

TEST_F(TouchIDCheckTest, TheStatesInTurnUnderEitherName) {
    for (auto type : {platform::BiometryType::touchID, platform::BiometryType::opticID}) {
        const std::string name = "the fingerprint reader";
        SCOPED_TRACE(name);
        reset();
        dones = 0;
        touch.type = type;
        touch.reasons.clear();
        touch.seconds = 3;
        touch.replies = {BiometricReply::failed(BiometricError::userCancel), BiometricReply::passed()};
        open(true);
        const std::string invitation = "Use " + name +
                                       " once, so Vestagon knows the fingerprints on this computer "
                                       "now are yours.";
        EXPECT_TRUE(ui->hasText(invitation));
        EXPECT_EQ(buttons(), std::vector<std::string>{"Check with " + name});

        ASSERT_TRUE(ui->press("Check with " + name));
        rt.advance(1);
        EXPECT_TRUE(ui->hasText("Checking " + name));
        EXPECT_TRUE(ui->hasText(invitation));
        EXPECT_TRUE(buttons().empty()) << "no second check while checking";
        rt.advance(3);
        EXPECT_TRUE(ui->hasText(TouchIDCheckLayout::failedText));
        EXPECT_EQ(buttons(), (std::vector<std::string>{"Try again", "Continue without " + name}));

        ASSERT_TRUE(ui->press("Try again"));
        rt.advance(1);
        EXPECT_TRUE(ui->hasText("Checking " + name));
        EXPECT_TRUE(ui->hasText(TouchIDCheckLayout::failedText));
        rt.advance(3);
        EXPECT_TRUE(ui->hasText(TouchIDCheckLayout::passedText));
        EXPECT_EQ(buttons(), std::vector<std::string>{"Continue"});
        rt.advance(60);
        EXPECT_EQ(dones, 0) << "done comes only from the buttons";
        EXPECT_TRUE(vestagon::hasBiometryRecord());
        EXPECT_EQ(touch.reasons, (std::vector<std::string>{"Check it's you", "Check it's you"}));
        ASSERT_TRUE(ui->press("Continue"));
        EXPECT_EQ(dones, 1);
    }
}

TEST_F(TouchIDCheckTest, GoingOnWithoutItStoresNothing) {
    touch.replies = {BiometricReply::failed(BiometricError::authenticationFailed)};
    open(true);
    ASSERT_TRUE(ui->press("Check with the fingerprint reader"));
    rt.runUntilIdle();
    ASSERT_TRUE(ui->press("Continue without the fingerprint reader"));
    EXPECT_EQ(dones, 1);
    EXPECT_FALSE(vestagon::hasBiometryRecord());
}

TEST_F(TouchIDCheckTest, AFingerThatPassedButWasNotRecordedShowsTheFailure) {
    enrol = [](std::string) -> platform::Async<TouchIDEnrolment> { co_return TouchIDEnrolment::notSaved; };
    open(true);
    ASSERT_TRUE(ui->press("Check with the fingerprint reader"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText(TouchIDCheckLayout::failedText));
    EXPECT_FALSE(ui->hasText(TouchIDCheckLayout::passedText));
    EXPECT_TRUE(ui->button("Try again"));
}

}  // namespace
