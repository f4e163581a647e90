// The first-run flow on fakes: its transitions from first run to finish, the PIN steps and their save.
#include <gtest/gtest.h>

#include "Kestrane/owner/SecretCheck.h"
#include "Kestrane/views/onboarding/AccountOfferLayout.h"
#include "Kestrane/views/onboarding/AccountOfferView.h"
#include "Kestrane/views/onboarding/OnboardingIntroLayout.h"
#include "Kestrane/views/onboarding/OnboardingView.h"
#include "Kestrane/views/onboarding/PinStepLayout.h"
#include "Kestrane/views/onboarding/TryItLayout.h"
#include "tests/Kestrane/views/onboarding/OnboardingTest.h"
#include "tests/support/FakeCaptureSession.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using testsupport::FakeKeychain;
using vestagon::KeychainPresence;
using vestagon::OnboardingFlow;
using vestagon::OnboardingView;
using Step = OnboardingFlow::Step;

constexpr const char* pin = "482917";

/// Settings pages that open nothing and write each address into the test's list.
struct RecordingPages final : platform::SystemSettingsPages {
    explicit RecordingPages(std::vector<std::string>& into) : into(into) {}
    std::vector<std::string>& into;
    bool open(const std::string& address) override {
        into.push_back(address);
        return false;
    }
};

class FlowTest : public onboardingtest::OnboardingTest {
protected:
    std::shared_ptr<testsupport::FakeCaptureDevices> devices = std::make_shared<testsupport::FakeCaptureDevices>();
    std::shared_ptr<testsupport::FakeUnlockMonitor> own = std::make_shared<testsupport::FakeUnlockMonitor>();
    std::vector<std::string> opened;
    int finishes = 0;
    bool resumes = false;
    bool shown = true;
    std::unique_ptr<ViewGraph> graph;

    /// The first start on a computer whose camera device this account can't open.
    void openWithCameraRefused() {
        devices->video = platform::CaptureAuthorization::denied;
        devices->grantWhenAsked = false;
        open();
        press("Allow camera and start");
    }
    std::unique_ptr<Inspector> ui;

    /// The flow as the settings root shows it; its finish records "onboarded" and ends the onboarding.
    void open(bool pinStored = false, bool answerStored = false) {
        prepare(pinStored, answerStored);
        showFlow();
    }
    void prepare(bool pinStored, bool answerStored) {
        items["guard.pin"] = pinStored ? KeychainPresence::present : KeychainPresence::absent;
        start(false, answerStored);
        if (!account) makeAccount();
    }
    void showFlow() {
        graph = graphOf([this] {
            if (!shown) return EmptyView();
            OnboardingView flow{resumes,
                                [this] {
                                    ++finishes;
                                    standardDefaults().setBool("onboarded", true);
                                    store->endOnboarding();
                                },
                                store,
                                account,
                                nullptr,
                                devices,
                                nullptr,
                                std::nullopt};
            flow.tryItMonitor = own;
            flow.settingsPages = [this] { return std::make_unique<RecordingPages>(opened); };
            return View(flow);
        });
        ui = std::make_unique<Inspector>(*graph);
        settle();
    }
    void press(std::string_view title) {
        ASSERT_TRUE(ui->press(title)) << title;
        settle();
    }
    void typePIN(const std::string& digits) {
        ASSERT_TRUE(ui->type("", digits));
        settle();
    }
    void flags(bool underWay, bool replacing, bool resuming) {
        EXPECT_EQ(store->onboardingUnderWay.get(), underWay);
        EXPECT_EQ(store->replacingUnreadablePIN.get(), replacing);
        EXPECT_EQ(store->resumesOnboarding.get(), resuming);
    }
    void answerForm() {
        enter(*ui, "The answer", "the lake");
        enter(*ui, "The answer again", "the lake");
        press("Save");
    }
};

TEST_F(FlowTest, AFirstRunPassesEveryStepAndFinishesOnboarded) {
    open();
    touch.available = true;
    flags(true, false, false);
    EXPECT_TRUE(ui->hasText(vestagon::OnboardingIntroLayout::headline));
    for (int n : {1, 2, 3}) EXPECT_TRUE(ui->hasText(std::to_string(n)));
    press("Allow camera and start");
    EXPECT_TRUE(ui->hasText("Choose a Vestagon PIN"));
    typePIN(pin);
    EXPECT_TRUE(ui->hasText("Enter it again"));
    typePIN(pin);
    EXPECT_TRUE(ui->hasText(vestagon::PinStepLayout::question));
    press("Yes, it's different");
    EXPECT_TRUE(ui->hasText("Choose a secret question"));
    EXPECT_EQ(vestagon::checkPIN("guard.pin", pin), vestagon::SecretCheck::match());
    answerForm();
    EXPECT_TRUE(ui->hasText("Check it's you"));
    press("Check with the fingerprint reader");
    press("Continue");
    EXPECT_TRUE(ui->hasText(vestagon::AccountOfferLayout::headline));
    press("Not now");
    EXPECT_TRUE(ui->hasText(vestagon::TryItLayout::headline));
    flags(true, false, false);
    press("Skip for now");
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(standardDefaults().boolForKey("onboarded"));
    flags(false, false, false);
    EXPECT_EQ(devices->accessRequests, 1) << "asked once; an earlier decision answers without a prompt";
}

TEST_F(FlowTest, ItsSavesMakeNoKeychainCallOnTheMainThreadAndStoreWhatTheyStored) {
    // A keyring that does not answer would hold the guard at every call made on the main thread.
    start(false, false, false, [](Store::Parts& c) { c.secretItems = Store::SecretItems::live(); });
    makeAccount();
    touch.available = true;
    std::vector<std::string> onMain;
    keychain.setDuring([&onMain](FakeKeychain::Call call, FakeKeychain::Store) {
        static constexpr const char* names[] = {"copy", "update", "add", "remove"};
        if (platform::runtime().isMainThread()) onMain.emplace_back(names[static_cast<int>(call)]);
    });
    showFlow();
    press("Allow camera and start");
    typePIN(pin);
    typePIN(pin);
    press("Yes, it's different");
    ASSERT_TRUE(ui->hasText("Choose a secret question"));
    EXPECT_EQ(stored("vestagon.biometry", "enrolment"), "enrolled fingers");
    answerForm();
    ASSERT_TRUE(ui->hasText("Check it's you"));
    touch.enrolled = platform::dataFrom("a finger added since");
    press("Check with the fingerprint reader");
    EXPECT_TRUE(ui->button("Continue"));
    keychain.setDuring(nullptr);
    EXPECT_EQ(onMain, std::vector<std::string>{});
    EXPECT_EQ(touch.askedOnMain, 0) << "nor is the reader's daemon asked there";

    EXPECT_EQ(vestagon::checkPIN("guard.pin", pin), vestagon::SecretCheck::match());
    EXPECT_EQ(vestagon::checkAnswer("guard.answer", "The Lake!"), vestagon::SecretCheck::match());
    EXPECT_EQ(stored("guard.answer", "question"), "What was the first gig you went to?");
    EXPECT_EQ(stored("vestagon.biometry", "enrolment"), "a finger added since");
    for (const char* service : {"guard.pin", "guard.answer"})
        EXPECT_EQ(keychain.item(FakeKeychain::dataProtection, service, "owner")->accessible,
                  std::string(platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly));
}

TEST_F(FlowTest, WhereTheFlowGoesAfterTheFingerprintCheck) {
    struct Case {
        bool signedIn;
        bool armed;
        const char* next;  // a text of the next screen; none: finished
    } cases[] = {
        {false, false, vestagon::AccountOfferLayout::headline},
        {false, true, vestagon::AccountOfferLayout::headline},
        {true, false, vestagon::TryItLayout::headline},
        {true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signedIn << c.armed);
        reset();
        finishes = 0;
        resumes = true;
        account = nullptr;
        makeAccount();
        if (c.signedIn) account->session = session();
        open(true, true);
        EXPECT_TRUE(ui->hasText("Check it's you"));
        testsupport::writable(store->armed) = c.armed;  // the guard turned on mid-flow
        settle();
        press("Continue");
        if (c.next) {
            EXPECT_TRUE(ui->hasText(c.next));
            EXPECT_EQ(finishes, 0);
        } else {
            EXPECT_EQ(finishes, 1);
        }
        if (!c.signedIn) {
            press("Not now");
            EXPECT_EQ(finishes, c.armed ? 1 : 0) << "the offer finishes early while the guard is on";
        }
    }
}

TEST_F(FlowTest, ResumingWinsOverReplacing) {
    resumes = true;
    prepare(false, true);
    testsupport::writable(store->replacingUnreadablePIN) = true;
    showFlow();
    EXPECT_TRUE(ui->hasText("Check it's you"));
}

TEST_F(FlowTest, AReplacementFinishesAfterThePINOrTheAnswer) {
    for (bool answerReadable : {true, false}) {
        SCOPED_TRACE(answerReadable);
        reset();
        finishes = 0;
        statuses["guard.pin"] = -25293;
        prepare(false, answerReadable);
        items["guard.pin"] = KeychainPresence::unknown;
        store->refreshSecretStates();
        testsupport::writable(store->replacingUnreadablePIN) = true;
        ASSERT_TRUE(store->pinUnreadable.get());
        showFlow();
        ASSERT_TRUE(ui->hasText("Choose a Vestagon PIN"));
        typePIN(pin);
        typePIN(pin);
        const int movesBefore = verifier->secrets.moves;
        press("Yes, it's different");
        EXPECT_EQ(verifier->secrets.moves, movesBefore) << "no second read while replacing";
        EXPECT_EQ(vestagon::checkPIN("guard.pin", pin), vestagon::SecretCheck::match());
        if (answerReadable) {
            EXPECT_EQ(finishes, 1);
        } else {
            EXPECT_TRUE(ui->hasText("Choose a secret question"));
            answerForm();
            EXPECT_EQ(finishes, 1) << "no fingerprint check after a replacement";
        }
    }
}

TEST_F(FlowTest, CameraDeniedSaysWhatToDoAndLeavesAWayOn) {
    openWithCameraRefused();
    EXPECT_TRUE(ui->hasText(vestagon::OnboardingIntroLayout::cameraNeeded));
    EXPECT_FALSE(ui->button("Open System Settings")) << "no button that opens nothing";
    // Still refused: the step stays, and nothing is opened on the owner's behalf.
    press("Try again");
    EXPECT_TRUE(ui->hasText(vestagon::OnboardingIntroLayout::cameraNeeded));
    EXPECT_TRUE(opened.empty());
    // Without the camera the set-up goes on to the PIN.
    press("Continue without the camera");
    EXPECT_TRUE(ui->hasText("Choose a Vestagon PIN"));
}

TEST_F(FlowTest, CameraDeniedThenAllowedGoesOnByTryAgain) {
    openWithCameraRefused();
    ASSERT_TRUE(ui->hasText(vestagon::OnboardingIntroLayout::cameraNeeded));
    // The owner joined the video group and logged in again.
    devices->video = platform::CaptureAuthorization::authorized;
    devices->grantWhenAsked = true;
    press("Try again");
    EXPECT_TRUE(ui->hasText("Choose a Vestagon PIN"));
}

TEST_F(FlowTest, LeavingMidFlowEndsTheOnboardingWithoutOnboarded) {
    open();
    flags(true, false, false);
    press("Allow camera and start");
    typePIN(pin);
    shown = false;
    graph->setNeedsRender();
    settle();
    flags(false, false, false);
    EXPECT_FALSE(standardDefaults().boolForKey("onboarded"));
    EXPECT_EQ(finishes, 0);
}

// --- the PIN steps on the flow's box

class PinStepTest : public onboardingtest::OnboardingTest {
protected:
    int finishes = 0;
    std::shared_ptr<OnboardingFlow> flow;

    void make(bool pinStored = false) {
        items["guard.pin"] = pinStored ? KeychainPresence::present : KeychainPresence::absent;
        start(false, true);
        flow = OnboardingFlow::make(false, [this] { ++finishes; }, {store, [] { return false; }, nullptr});
        flow->step = Step::choosePIN;
    }
    void chosen(const std::string& digits = pin) {
        EXPECT_EQ(flow->pinEntered(digits), std::string());
        EXPECT_EQ(flow->pinEntered(digits), std::nullopt);
        ASSERT_EQ(flow->step.get(), Step::differentFromPhone);
    }
    void save() {
        platform::spawn([f = flow] { return f->savePIN(); });
        settle();
    }
};

TEST_F(PinStepTest, EntriesWeakFirstRepeatOnlyComparedMismatchStartsOver) {
    make();
    EXPECT_EQ(flow->pinEntered("123456"), std::string(OnboardingFlow::weakPIN));
    EXPECT_FALSE(flow->hasFirstPIN());
    EXPECT_EQ(flow->pinEntered(pin), std::string());
    EXPECT_EQ(flow->pinEntered("592047"), std::string(OnboardingFlow::mismatch));
    EXPECT_FALSE(flow->hasFirstPIN());
    EXPECT_EQ(flow->step.get(), Step::choosePIN);
    EXPECT_EQ(flow->pinEntered("111111"), std::string(OnboardingFlow::weakPIN)) << "a first entry again";
    // A weak PIN typed twice never gets past the first entry.
    EXPECT_EQ(flow->pinEntered("111111"), std::string(OnboardingFlow::weakPIN));
    chosen();
    EXPECT_FALSE(flow->problem->has_value());
}

TEST_F(PinStepTest, AStoredPINFinishesWithoutAWrite) {
    make(true);
    chosen();
    keychain.clearRecords();
    save();
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(flow->saving.get());
    for (const auto& line : keychain.log()) EXPECT_EQ(line.rfind("copy", 0), 0u) << line;
}

TEST_F(PinStepTest, AnUnreadablePINIsReadOnceMoreThenExplained) {
    struct Case {
        bool unreadable;  // a failure status is remembered: found from an earlier version
        std::optional<platform::OSStatus> status;
        const char* text;
    } cases[] = {
        {true, -25308,
         "Vestagon found a PIN from an earlier version on this computer but can't read it. Try again and type "
         "your keyring's password when your desktop asks."},
        {true, -25299, "Vestagon found a PIN from an earlier version on this computer but can't read it. Try again."},
        {false, std::nullopt, "Vestagon can't read your PIN right now. Try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        reset();
        if (c.status) statuses["guard.pin"] = *c.status;
        make();
        items["guard.pin"] = KeychainPresence::unknown;
        chosen();
        const int movesBefore = verifier->secrets.moves;
        save();
        EXPECT_EQ(verifier->secrets.moves - movesBefore, 1);
        EXPECT_EQ(store->pinUnreadable.get(), c.unreadable);
        EXPECT_EQ(flow->problem.get(), std::string(c.text));
        EXPECT_EQ(flow->step.get(), Step::differentFromPhone);
        EXPECT_FALSE(stored("guard.pin", "owner"));
        EXPECT_EQ(finishes, 0);
    }
}

TEST_F(PinStepTest, AFailedWriteReturnsWithItsSentenceAndBothEntriesEmpty) {
    make();
    chosen();
    keychain.script(FakeKeychain::Call::update, FakeKeychain::dataProtection, -25300);
    keychain.script(FakeKeychain::Call::add, FakeKeychain::dataProtection, -34);
    save();
    EXPECT_EQ(flow->step.get(), Step::choosePIN);
    EXPECT_EQ(flow->problem.get(), std::string(OnboardingFlow::notSaved));
    EXPECT_FALSE(flow->hasFirstPIN());
    EXPECT_FALSE(flow->hasChosenPIN());
    EXPECT_FALSE(flow->saving.get());
    chosen();  // a later matching repeat clears the line
    EXPECT_FALSE(flow->problem->has_value());
}

TEST_F(PinStepTest, AGoodWriteMarksClearsRecordsAndRefreshesInOrder) {
    make();
    touch.available = true;
    standardDefaults().setInteger("guard.pin.failures", 4);
    chosen();
    save();
    EXPECT_EQ(flow->step.get(), Step::secretAnswer);
    EXPECT_EQ(vestagon::checkPIN("guard.pin", pin), vestagon::SecretCheck::match());
    EXPECT_EQ(stored("guard.pin", "owner").has_value(), true);
    EXPECT_EQ(keychain.item(FakeKeychain::dataProtection, "guard.pin", "owner")->accessible,
              std::string(platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly));
    EXPECT_TRUE(standardDefaults().boolForKey("keychain.verified.guard.pin.owner"));
    EXPECT_FALSE(standardDefaults().objectForKey("guard.pin.failures"));
    EXPECT_TRUE(vestagon::hasBiometryRecord());
    EXPECT_FALSE(flow->hasFirstPIN()) << "the first entry goes with the chosen one";
    EXPECT_FALSE(flow->hasChosenPIN());
    EXPECT_FALSE(flow->saving.get());
}

TEST_F(PinStepTest, SavingIsInertWhileItRuns) {
    make();
    items["guard.pin"] = KeychainPresence::unknown;
    verifier->secrets.moveSeconds = 3;
    chosen();
    const int movesBefore = verifier->secrets.moves;
    platform::spawn([f = flow] { return f->savePIN(); });
    rt.runUntilIdle();
    EXPECT_TRUE(flow->saving.get());
    platform::spawn([f = flow] { return f->savePIN(); });
    rt.advance(5);
    EXPECT_EQ(verifier->secrets.moves - movesBefore, 1);
    EXPECT_FALSE(flow->saving.get());
}

}  // namespace
