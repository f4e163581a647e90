// Unlock intake: what becomes a new unlock, what is absorbed into the unlock in hand, and what is ignored.
#include <gtest/gtest.h>

#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using platform::Date;
using platform::UUID;

class StoreIntakeTest : public testsupport::StoreTestBed {
protected:
    WatchHit hitOf(WatchTarget::Kind kind, const std::string& name) {
        WatchTarget target;
        target.id = UUID::random();
        target.kind = kind;
        target.displayName = name;
        return {target, Date::now()};
    }
    void finishCapture() { rt.advance(2.0); }
};

TEST_F(StoreIntakeTest, AnUnlockWhileOffOnlyRereadsTheSecrets) {
    launchStore();
    items["guard.pin"] = KeychainPresence::absent;
    store->handleUnlock();
    EXPECT_TRUE(store->events.get().empty());
    EXPECT_EQ(store->pinState.get(), KeychainPresence::absent);
}

TEST_F(StoreIntakeTest, AnUnlockDuringACaptureIsOnlyNoted) {
    armedStore();
    scriptBurst({0.5}, 2.0);
    monitor->unlock();
    rt.advance(1.0);
    monitor->unlock();
    EXPECT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(inFlight().lastUnlockSeenAt(), Date::now());
}

TEST_F(StoreIntakeTest, AnUnlockIsRecordedAtTheTimeItsSignalCame) {
    armedStore();
    scriptBurst({0.5}, 2.0);
    // The signal came 7 s before the main thread reached it.
    Date came = Date::now().adding(-7);
    monitor->unlock(came);
    ASSERT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(store->events.get()[0].date, came);
}

TEST_F(StoreIntakeTest, ThreeSecondAbsorptionRules) {
    struct Case {
        const char* name;
        bool watchedApp;  // the unlock in hand was set off by a watched app
        bool relaunch;    // the relaunch check started it
        double after;     // seconds from its date to the unlock signal
        bool lockBetween;
        std::size_t events;  // events afterwards
    };
    const Case cases[] = {
        {"app, no lock between", true, false, 2.5, false, 1}, {"app, a lock between", true, false, 2.5, true, 2},
        {"app, too late", true, false, 3.5, false, 2},        {"relaunch, within", false, true, 2.5, false, 1},
        {"relaunch, 3.1 s", false, true, 3.1, false, 2},      {"plain unlock", false, false, 2.5, false, 2},
    };
    features.on = {DripFeature::watched};
    for (const auto& c : cases) {
        store.reset();
        std::filesystem::remove(dir / "state.json");
        launchStore();
        store->turnOn(ArmSource::owner());
        scriptBurst({0.5}, 0.5);
        if (c.watchedApp) {
            watch->hit(hitOf(WatchTarget::Kind::app, "Mail"));
        } else {
            monitor->unlock();
            if (c.relaunch) inFlight().relaunchUnlockID() = store->unlockInHand();
        }
        testsupport::writable(store->proofs) = std::map<KestraneStore::OwnerPurpose, OwnerProof>{
            {KestraneStore::OwnerPurpose::action, OwnerProof{false, true, false, false}}};
        rt.advance(1.0);
        if (c.lockBetween) monitor->lock(LockSignal::locked);
        rt.advance(c.after - 1.0);
        scriptBurst({0.5}, 0.5);
        monitor->unlock();
        EXPECT_EQ(store->events.get().size(), c.events) << c.name;
        if (c.watchedApp && c.events == 1) {
            EXPECT_EQ(store->events.get()[0].trigger->kind, "watched-app");
            EXPECT_TRUE(store->proofs.get().empty()) << "kept proofs are forgotten";
        }
        rt.advance(5);
    }
}

TEST_F(StoreIntakeTest, WatchHits) {
    armedStore();
    features.on = {DripFeature::watched};
    // Feature switches.
    watch->hit(hitOf(WatchTarget::Kind::tripwire, "Decoy"));
    EXPECT_TRUE(store->events.get().empty()) << "tripwires switched off";
    features.on = {DripFeature::tripwires};
    watch->hit(hitOf(WatchTarget::Kind::file, "Taxes.pdf"));
    EXPECT_TRUE(store->events.get().empty()) << "watched items switched off";
    features.on = {DripFeature::watched, DripFeature::tripwires};
    monitor->locked = true;
    watch->hit(hitOf(WatchTarget::Kind::file, "Taxes.pdf"));
    EXPECT_TRUE(store->events.get().empty()) << "screen locked";
    monitor->locked = false;

    // Joined to a plain unlock in hand: an opening with a photo numbered on from its photos.
    scriptBurst({0.5, 0.6, 0.7}, 1.0);
    monitor->unlock();
    finishCapture();
    UUID id = front().id;
    scriptBurst({0.6}, 0.5);
    watch->hit(hitOf(WatchTarget::Kind::file, "Taxes.pdf"));
    rt.advance(1.0);
    ASSERT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(front().alsoOpened, (std::vector<UnlockEvent::Trigger>{{"watched-file", "Taxes.pdf"}}));
    EXPECT_EQ(front().watchedOpenings, 1);
    EXPECT_EQ(front().openingPhotos, std::vector<std::string>{id.uuidString() + "-3.jpg"});
    EXPECT_EQ(front().photoFiles.size(), 4u);
    watch->hit(hitOf(WatchTarget::Kind::file, "Taxes.pdf"));
    EXPECT_EQ(front().watchedOpenings, 2);

    // At most 20 different items are gathered.
    for (int i = 1; i < 25; ++i) watch->hit(hitOf(WatchTarget::Kind::folder, "F" + std::to_string(i)));
    EXPECT_EQ(front().alsoOpened.size(), 20u);

    // After a lock the plain unlock no longer gathers openings: a tripwire starts a new one, and its
    // repeated trigger counts without a photo.
    rt.advance(10);
    monitor->lock(LockSignal::locked);
    scriptBurst({0.5}, 0.5);
    watch->hit(hitOf(WatchTarget::Kind::tripwire, "Decoy"));
    finishCapture();
    ASSERT_EQ(store->events.get().size(), 2u);
    int bursts = camera->bursts;
    watch->hit(hitOf(WatchTarget::Kind::tripwire, "Decoy"));
    rt.advance(1.0);
    EXPECT_EQ(front().watchedOpenings, 2);
    EXPECT_EQ(camera->bursts, bursts);

    // Another item while a triggered unlock is in hand starts a new unlock.
    watch->hit(hitOf(WatchTarget::Kind::file, "Other.txt"));
    EXPECT_EQ(store->events.get().size(), 3u);
    EXPECT_EQ(front().trigger, (UnlockEvent::Trigger{"watched-file", "Other.txt"}));
}

TEST_F(StoreIntakeTest, OpeningPhotosStopAtTen) {
    armedStore();
    features.on = {DripFeature::watched};
    scriptBurst({0.5}, 0.5);
    monitor->unlock();
    finishCapture();
    for (int i = 0; i < 12; ++i) {
        scriptBurst({0.6}, 0.2);
        watch->hit(hitOf(WatchTarget::Kind::file, "Taxes.pdf"));
        rt.advance(0.5);
    }
    EXPECT_EQ(front().openingPhotos.size(), 10u);
    EXPECT_EQ(front().watchedOpenings, 12);
}

TEST_F(StoreIntakeTest, TriggerKinds) {
    launchStore();
    EXPECT_FALSE(store->recordTriggerUnlock("idle-return")) << "off";
    store->turnOn(ArmSource::owner());
    EXPECT_FALSE(store->recordTriggerUnlock("lid-opened"));
    EXPECT_TRUE(store->recordTriggerUnlock("power-unplugged"));
    EXPECT_EQ(front().trigger, (UnlockEvent::Trigger{"power-unplugged", ""}));
    EXPECT_EQ(front().watchedOpenings, 1);
    EXPECT_EQ(alertWatch->watched.back().kind, "power-unplugged");
    EXPECT_EQ(alertWatch->watched.back().targetName, std::string());
    EXPECT_FALSE(store->recordTriggerUnlock("idle-return")) << "a capture runs";
}

TEST_F(StoreIntakeTest, EndingATriggeredUnlockPostsTheOpenedNotice) {
    armedStore();
    features.on = {DripFeature::watched};
    scriptBurst({0.5}, 0.5);
    watch->hit(hitOf(WatchTarget::Kind::file, "Taxes.pdf"));
    finishCapture();
    store->endCurrentUnlock();
    ASSERT_EQ(notifier->notices.size(), 1u);
    EXPECT_EQ(notifier->notices[0].kind, "watched-file");
    EXPECT_EQ(notifier->notices[0].name, "Taxes.pdf");

    scriptBurst({0.5}, 0.5);
    monitor->unlock();
    finishCapture();
    testsupport::writable(store->historyUnlocked) = true;
    store->endCurrentUnlock();
    EXPECT_EQ(notifier->notices.back().kind, "unlocked");
}

TEST_F(StoreIntakeTest, ANewUnlockHidesTheHistory) {
    armedStore();
    testsupport::writable(store->historyUnlocked) = true;
    monitor->unlock();
    EXPECT_FALSE(store->historyUnlocked.get());
}

}  // namespace
}  // namespace vestagon
