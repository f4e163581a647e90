#include "Kestrane/views/owner/ConfirmView.h"

#include "shared/TextLocale.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"
#include "tests/support/KestraneStoreProbe.h"

using namespace vestagon;
using namespace ownertest;
using namespace platform::ui;
using Purpose = KestraneStore::OwnerPurpose;
using Trigger = UnlockEvent::Trigger;
using Problem = UnlockEvent::PhotoProblem;

TEST(ConfirmViewTextTest, Heights) {
    EXPECT_EQ(ConfirmView::heightFor(900), 760);
    EXPECT_EQ(ConfirmView::heightFor(580), 560);
    EXPECT_EQ(ConfirmView::heightFor(std::nullopt), 752);
}

namespace {

class ConfirmViewTest : public OwnerProofTest {
protected:
    ScopedTextLocale locale{"en_US", "UTC"};
    int resolutions = 0;
    std::optional<std::string> sharedWith;
    std::unique_ptr<ConfirmView> view;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;
    UnlockEvent unlock{platform::UUID::random(), platform::Date::fromSince1970(1700000000)};

    /// The store holds `unlock` as the unlock in hand, with one readable photo; the window shows it.
    void open(bool biometrics, bool answer) {
        start(biometrics, answer, true);
        unlock.photoFiles = testsupport::KestraneStoreProbe{*store}.parts().vault->writePhotos(
            unlock, {testsupport::greyJpeg(0.5)});
        testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& list) {
            list.insert(list.begin(), unlock);
        });
        probe().currentUnlockID() = unlock.id;
        view = std::make_unique<ConfirmView>(
            store, unlock, [this] { ++resolutions; }, 900);
        view->sharedWithNotice = [this]() -> std::optional<View> {
            if (!sharedWith) return std::nullopt;
            return Text(*sharedWith);
        };
        graph = std::make_unique<ViewGraph>([this] { return View(*view); });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        rt.runUntilIdle();
    }
    testsupport::KestraneStoreProbe probe() { return {*store}; }
    bool pinFace() { return ui->hasText("Enter your Vestagon PIN"); }
    bool waitStarted() { return static_cast<bool>(probe().alertTask()); }
};

}  // namespace

TEST_F(ConfirmViewTest, TheGuardedFaceShowsTheStoresCurrentUnlock) {
    open(false, true);
    EXPECT_EQ(graph->root().frame.size(), (Size{420, 760}));
    EXPECT_TRUE(ui->hasText("This computer is guarded."));
    EXPECT_TRUE(ui->hasText("This unlock was photographed with this computer's camera."));
    EXPECT_TRUE(ui->hasText("Photo taken 10:13\u202fPM"));
    EXPECT_NE(ui->byAccessibilityLabel("The photo just taken of whoever unlocked this computer"), nullptr);
    EXPECT_NE(ui->button("Owner? Enter Vestagon PIN"), nullptr);
    EXPECT_FALSE(waitStarted()) << "opening the window starts no wait";

    // Later changes of the unlock show without reopening the window.
    testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& list) {
        list.front().photoProblem = Problem::dark;
        list.front().trigger = Trigger{"lid-closed", ""};
    });
    testsupport::writable(store->clipStates).modify([&](auto& states) { states[unlock.id] = ClipState::recording(); });
    testsupport::writable(store->clipsWithSound).modify([&](auto& ids) { ids.insert(unlock.id); });
    sharedWith = "Shared with Acme Security";
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("The photo is dark: the camera may have been covered."));
    EXPECT_TRUE(ui->hasText("Your computer's lid was closed."));
    EXPECT_TRUE(ui->hasText("Recording a 5-second video with sound"));
    EXPECT_TRUE(ui->hasText("Shared with Acme Security"));

    testsupport::writable(store->clipStates).modify([&](auto& states) {
        states[unlock.id] = ClipState::saved("clip.mp4");
    });
    sharedWith.reset();
    graph->setNeedsRender();
    EXPECT_FALSE(ui->hasText("Recording a 5-second video with sound"));
    EXPECT_FALSE(ui->hasText("Shared with Acme Security"));

    // An unlock the store no longer lists is shown as it was; its photo file is gone with it.
    store->removeUnlock(unlock.id);
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("Unlock recorded 10:13\u202fPM"));
    EXPECT_TRUE(ui->hasText("No photo: the camera couldn't be used."));
}

TEST_F(ConfirmViewTest, AFailedFingerprintAttemptLeadsToThePINFaceAndOpensTheLongerWait) {
    open(true, true);
    touch.seconds = 1;
    touch.replies.push_back(platform::BiometricReply::failed(platform::BiometricError::userCancel));
    ASSERT_TRUE(ui->press("Owner? Confirm with the fingerprint reader"));
    EXPECT_TRUE(ui->hasText("Use Vestagon PIN and secret answer"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("Checking the fingerprint reader"));
    EXPECT_EQ(ui->button("Owner? Confirm with the fingerprint reader"), nullptr);
    EXPECT_EQ(touch.reasons, std::vector<std::string>{"Confirm it was you"});

    rt.advance(1);
    EXPECT_TRUE(pinFace());
    EXPECT_TRUE(ui->hasText("Not your login password. A wrong PIN takes another photo."));
    EXPECT_EQ(resolutions, 0);
    EXPECT_TRUE(waitStarted());
    EXPECT_EQ(alertWatch->calls, std::vector<std::string>{"extend " + unlock.id.uuidString()});
}

TEST_F(ConfirmViewTest, APassedFingerprintAttemptResolvesAtOnce) {
    open(true, false);
    ASSERT_TRUE(ui->press("Owner? Confirm with the fingerprint reader"));
    rt.runUntilIdle();
    EXPECT_EQ(resolutions, 1);
    EXPECT_FALSE(pinFace());
}

TEST_F(ConfirmViewTest, ThePINActionSkipsTheFingerprintOnlyWhereItIsSetUp) {
    open(true, false);
    ASSERT_TRUE(ui->press("Use Vestagon PIN"));
    rt.runUntilIdle();
    EXPECT_TRUE(pinFace());
    EXPECT_TRUE(store->proofs.get().at(Purpose::confirmUnlock).fingerprintDone);
    EXPECT_TRUE(touch.reasons.empty());

    EXPECT_TRUE(ui->pressShortcut("escape"));
    touch.available = false;
    rt.runUntilIdle();
    ASSERT_TRUE(ui->press("Owner? Enter Vestagon PIN"));
    rt.runUntilIdle();
    EXPECT_TRUE(pinFace());
    EXPECT_EQ(store->proofs.get().count(Purpose::confirmUnlock), 0u);
}

TEST_F(ConfirmViewTest, CancellingThePINFaceForgetsTheProofAndTheRightAnswerResolves) {
    open(false, true);
    ASSERT_TRUE(ui->press("Owner? Enter Vestagon PIN"));
    rt.runUntilIdle();
    enter(*ui, "", "123456");
    EXPECT_TRUE(ui->hasText("What was the name of your first pet?"));
    EXPECT_TRUE(ui->pressShortcut("escape"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("This computer is guarded."));
    EXPECT_EQ(store->proofs.get().count(Purpose::confirmUnlock), 0u);

    ASSERT_TRUE(ui->press("Owner? Enter Vestagon PIN"));
    rt.runUntilIdle();
    EXPECT_TRUE(pinFace()) << "the accepted PIN must be entered again";
    enter(*ui, "", "123456");
    submitAnswer(*ui, "rex");
    EXPECT_EQ(resolutions, 1);
    EXPECT_FALSE(store->unlockInHand().has_value());
}

TEST_F(ConfirmViewTest, GoingBackToTheGuardedFaceAsksForTheShortWait) {
    open(false, false);
    // The unlock is not in hand yet while the PIN face opens, so that asks for nothing.
    probe().currentUnlockID().reset();
    ASSERT_TRUE(ui->press("Owner? Enter Vestagon PIN"));
    rt.runUntilIdle();
    ASSERT_TRUE(pinFace());
    EXPECT_FALSE(waitStarted());

    probe().currentUnlockID() = unlock.id;
    EXPECT_TRUE(ui->pressShortcut("escape"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("This computer is guarded."));
    EXPECT_TRUE(waitStarted()) << "the guarded face asks for the wait when it comes back";
    EXPECT_TRUE(alertWatch->calls.empty()) << "the short wait asks the check-in service for no more time";
}

TEST_F(ConfirmViewTest, ANewerUnlockShowsAtOnceAndAPressWhileItsPhotoIsTakenIsForIt) {
    open(false, true);
    // A second unlock begins while the window is open: in hand at once, its photo still being taken.
    UnlockEvent second{platform::UUID::random(), platform::Date::fromSince1970(1700000420)};
    second.photoPending = true;
    testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& list) {
        list.insert(list.begin(), second);
    });
    probe().currentUnlockID() = second.id;
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("Unlock recorded 10:20\u202fPM"));
    EXPECT_FALSE(ui->hasText("Photo taken 10:13\u202fPM"));
    EXPECT_FALSE(ui->hasText("No photo: the camera couldn't be used.")) << "a photo on its way is no problem yet";

    // The owner's press goes to the unlock on the screen, and stays when its burst ends.
    ASSERT_TRUE(ui->press("Owner? Enter Vestagon PIN"));
    rt.runUntilIdle();
    ASSERT_TRUE(pinFace());
    testsupport::writable(store->pendingConfirm) = *store->event(second.id);
    rt.runUntilIdle();
    EXPECT_TRUE(pinFace());
    // The burst's end starts the usual wait; the open PIN face asks for the longer one again.
    const std::string extend = "extend " + second.id.uuidString();
    EXPECT_EQ(alertWatch->calls, (std::vector<std::string>{extend, extend}));
}
