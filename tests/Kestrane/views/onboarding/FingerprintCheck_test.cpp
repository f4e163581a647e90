// The first fingerprint check: its states with their texts and buttons, under either method's name.
#include <gtest/gtest.h>

#include "Kestrane/views/onboarding/FingerprintCheckLayout.h"
#include "Kestrane/views/onboarding/FingerprintCheckView.h"
#include "tests/Kestrane/views/onboarding/OnboardingTest.h"

namespace {

using namespace platform::ui;
using platform::BiometricError;
using platform::BiometricReply;
using vestagon::FingerprintCheckLayout;
using vestagon::FingerprintCheckView;
using vestagon::FingerprintEnrolment;

class FingerprintCheckTest : public onboardingtest::OnboardingTest {
protected:
    int dones = 0;
    std::optional<FingerprintCheckView::Enrol> enrol;  // none: the live enrolment over the fake biometrics
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open(bool biometrics) {
        start(false, true);
        touch.available = biometrics;
        graph = std::make_unique<ViewGraph>([this] {
            auto done = [this] { ++dones; };
            return enrol ? FingerprintCheckView(done, *enrol) : FingerprintCheckView(done);
        });
        ui = std::make_unique<Inspector>(*graph);
        // The reader is asked on a worker as the view appears; until it answers, the face says so.
        EXPECT_TRUE(ui->hasText("Checking the fingerprint reader"));
        EXPECT_TRUE(buttons().empty());
        rt.runUntilIdle();
    }
    std::vector<std::string> buttons() {
        std::vector<std::string> titles;
        for (const char* t :
             {"Continue", "Check with the fingerprint reader", "Try again", "Continue without the fingerprint reader"})
            if (ui->button(t)) titles.emplace_back(t);
        return titles;
    }
};

TEST_F(FingerprintCheckTest, WithoutBiometricsOnlyContinueAndNoPrompt) {
    open(false);
    EXPECT_TRUE(ui->hasText(FingerprintCheckLayout::unavailableText));
    EXPECT_EQ(buttons(), std::vector<std::string>{"Continue"});
    ASSERT_TRUE(ui->press("Continue"));
    rt.runUntilIdle();
    EXPECT_EQ(dones, 1);
    EXPECT_TRUE(touch.reasons.empty());
}

TEST_F(FingerprintCheckTest, TheStatesInTurnUnderEitherName) {
    for (auto type : {platform::BiometryType::fingerprint, platform::BiometryType::opticID}) {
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
        EXPECT_TRUE(ui->hasText(FingerprintCheckLayout::failedText));
        EXPECT_EQ(buttons(), (std::vector<std::string>{"Try again", "Continue without " + name}));

        ASSERT_TRUE(ui->press("Try again"));
        rt.advance(1);
        EXPECT_TRUE(ui->hasText("Checking " + name));
        EXPECT_TRUE(ui->hasText(FingerprintCheckLayout::failedText));
        rt.advance(3);
        EXPECT_TRUE(ui->hasText(FingerprintCheckLayout::passedText));
        EXPECT_EQ(buttons(), std::vector<std::string>{"Continue"});
        rt.advance(60);
        EXPECT_EQ(dones, 0) << "done comes only from the buttons";
        EXPECT_TRUE(vestagon::hasBiometryRecord());
        EXPECT_EQ(touch.reasons, (std::vector<std::string>{"Check it's you", "Check it's you"}));
        ASSERT_TRUE(ui->press("Continue"));
        EXPECT_EQ(dones, 1);
    }
}

TEST_F(FingerprintCheckTest, GoingOnWithoutItStoresNothing) {
    touch.replies = {BiometricReply::failed(BiometricError::authenticationFailed)};
    open(true);
    ASSERT_TRUE(ui->press("Check with the fingerprint reader"));
    rt.runUntilIdle();
    ASSERT_TRUE(ui->press("Continue without the fingerprint reader"));
    EXPECT_EQ(dones, 1);
    EXPECT_FALSE(vestagon::hasBiometryRecord());
}

TEST_F(FingerprintCheckTest, AFingerThatPassedButWasNotRecordedShowsTheFailure) {
    enrol = [](std::string) -> platform::Async<FingerprintEnrolment> { co_return FingerprintEnrolment::notSaved; };
    open(true);
    ASSERT_TRUE(ui->press("Check with the fingerprint reader"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText(FingerprintCheckLayout::failedText));
    EXPECT_FALSE(ui->hasText(FingerprintCheckLayout::passedText));
    EXPECT_TRUE(ui->button("Try again"));
}

}  // namespace
