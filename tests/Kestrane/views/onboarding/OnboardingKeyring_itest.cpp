// A first run's PIN and secret answer in a real Secret Service (gnome-keyring-daemon on the program's private
// session bus), and the owner's checks passing with them.
#include <gtest/gtest.h>

#include "Kestrane/owner/KeychainItem.h"
#include "Kestrane/owner/SecretAnswer.h"
#include "Kestrane/owner/SecretCheck.h"
#include "Kestrane/views/onboarding/OnboardingFlow.h"
#include "Kestrane/views/onboarding/SecretAnswerForm.h"
#include "tests/support/SessionBusEnvironment.h"
#include "tests/support/StoreTestBed.h"

namespace {

using namespace vestagon;

// One bus for the whole program: GDBus keeps one session connection per process.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new testsupport::SessionBusEnvironment);

class OnboardingKeyringTest : public testsupport::StoreTestBed {
protected:
    testsupport::PrivateKeyring keyring{*testsupport::SessionBusEnvironment::bus};
    ScopedKeychainProcess process;
    testsupport::TempDir config;
    testsupport::ScopedEnv configHome{"XDG_CONFIG_HOME", config.path().string()};

    void SetUp() override { platform::Defaults::resetForTesting(); }
    void TearDown() override {
        StoreTestBed::TearDown();
        platform::Defaults::resetForTesting();
    }
};

TEST_F(OnboardingKeyringTest, APINAndAnAnswerWrittenByAFirstRunProveTheOwner) {
    items["guard.pin"] = KeychainPresence::absent;
    items["guard.answer"] = KeychainPresence::absent;
    launchStore();
    int finishes = 0;
    auto flow = OnboardingFlow::make(false, [&] { ++finishes; }, {store, [] { return false; }, nullptr});
    flow->step = OnboardingFlow::Step::choosePIN;
    ASSERT_EQ(flow->pinEntered("482917"), std::string());
    ASSERT_EQ(flow->pinEntered("482917"), std::nullopt);
    platform::spawn([flow] { return flow->savePIN(); });
    rt.runUntilIdle();
    ASSERT_EQ(flow->step.get(), OnboardingFlow::Step::secretAnswer) << flow->problem->value_or("");

    auto form = std::make_shared<SecretAnswerForm>();
    form->choice = SecretAnswerForm::ownQuestionChoice;
    form->ownQuestion = "  Where did we first meet? ";
    form->setAnswer("The Lake");
    form->setAgain("the lake");
    int saves = 0;
    platform::spawn([form, s = store, &saves] {
        return SecretAnswerForm::performSave(
            form, s, false, [&saves] { ++saves; }, SecretAnswerForm::Calls::live());
    });
    rt.runUntilIdle();
    ASSERT_EQ(saves, 1) << form->problem->value_or("");

    EXPECT_EQ(checkPIN("guard.pin", "482917"), SecretCheck::match());
    EXPECT_EQ(checkPIN("guard.pin", "482918"), SecretCheck::wrong());
    EXPECT_EQ(checkAnswer("guard.answer", "THE  LAKE!"), SecretCheck::match());
    EXPECT_EQ(readQuestion(questionItem(), platform::Defaults::standard()), "Where did we first meet?");
    EXPECT_EQ(finishes, 0);
}

}  // namespace
