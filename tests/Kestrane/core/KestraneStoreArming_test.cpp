// Turning the guard on and off, lock signals, the settle and install at lock, and quitting.
#include <gtest/gtest.h>

#include "platform/foundation/Logger.h"
#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using P = KeychainPresence;
using platform::UUID;

class StoreArmingTest : public testsupport::StoreTestBed {
protected:
    int installs = 0;
    std::function<void()> installer() {
        return [this] { ++installs; };
    }
};

TEST_F(StoreArmingTest, TurningOnRefusesWithItsReason) {
    struct Case {
        const char* name;
        P pin, answer;
        std::optional<platform::OSStatus> status;
        std::optional<std::string> refused;
        bool answerRequested;
    };
    const Case cases[] = {
        {"PIN unreadable", P::unknown, P::present, std::nullopt,
         "Vestagon can't read your PIN right now. You'd need it to turn Vestagon off, so it stays off. Try again.",
         false},
        {"PIN refused by the keychain", P::unknown, P::present, -25308,
         "Vestagon can't read your PIN right now. You'd need it to turn Vestagon off, so it stays off. Try again "
         "and type your keyring's password when your desktop asks.",
         false},
        {"both unreadable", P::unknown, P::unknown, std::nullopt,
         "Vestagon can't read your PIN and secret answer right now. You'd need them to turn Vestagon off, so it "
         "stays off. Try again.",
         false},
        {"no PIN", P::absent, P::present, std::nullopt, "Vestagon has no PIN on this computer, so it stays off.",
         false},
        {"no answer", P::present, P::absent, std::nullopt, "earlier", true},
    };
    for (const auto& c : cases) {
        store.reset();
        items["guard.pin"] = c.pin;
        items["guard.answer"] = c.answer;
        statuses.clear();
        if (c.status) statuses["guard.pin"] = *c.status;
        launchStore();
        testsupport::writable(store->turnOnRefused) = std::string("earlier");
        store->turnOn(ArmSource::owner());
        EXPECT_FALSE(store->armed.get()) << c.name;
        EXPECT_EQ(store->turnOnRefused.get(), c.refused) << c.name;
        EXPECT_EQ(store->secretAnswerRequested.get(), c.answerRequested) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir / "state.json")) << c.name;
        EXPECT_FALSE(monitor->started) << c.name;
    }
}

TEST_F(StoreArmingTest, TurningOnRecordsTheSourceAndStartsWhatItStarts) {
    launchStore();
    testsupport::writable(store->turnOnRefused) = std::string("earlier");
    Occurrence occurrence{UUID::random(), platform::Date::now(), platform::Date::now().adding(3600), "k"};
    store->turnOn(ArmSource::schedule(occurrence));
    rt.runUntilIdle();
    EXPECT_TRUE(store->armed.get());
    EXPECT_EQ(store->turnOnRefused.get(), std::nullopt);
    EXPECT_FALSE(inFlight().armedThisSitting()) << "only the owner is present after turning on";
    EXPECT_TRUE(monitor->started);
    EXPECT_TRUE(watch->running);
    EXPECT_EQ(alertWatch->calls.back(), "on");
    EXPECT_EQ(push->notices.back().kind, "turned-on");
    EXPECT_EQ(push->notices.back().source, "schedule");
    EXPECT_EQ(notifier->permissionRequests, 1);
    auto saved = stateFile();
    EXPECT_EQ(saved["armedBy"]["by"], "schedule");
    EXPECT_TRUE(saved.contains("armedAtMonotonicNs"));
    EXPECT_EQ(store->armedFor(), 0.0);
    rt.advance(10);
    EXPECT_EQ(store->armedFor(), 10.0);
    bootTime = *bootTime + 2.0;  // restarted since
    EXPECT_EQ(store->armedFor(), std::nullopt);
}

TEST_F(StoreArmingTest, TurningOffClearsWhatItStartedAndKeepsTheUnlocks) {
    armedStore();
    UUID id = unlockInHand();
    store->updateReady(installer());
    store->turnOff("owner");
    rt.runUntilIdle();
    EXPECT_FALSE(store->armed.get());
    EXPECT_FALSE(store->unlockInHand());
    EXPECT_FALSE(store->pendingConfirm.get());
    EXPECT_FALSE(monitor->started);
    EXPECT_FALSE(watch->running);
    EXPECT_TRUE(store->proofs.get().empty());
    EXPECT_EQ(alertWatch->calls.back(), "off");
    EXPECT_EQ(push->notices.back().kind, "turned-off");
    EXPECT_EQ(push->notices.back().source, "owner");
    EXPECT_EQ(installs, 1) << "a held update installs once the notice has left";
    auto saved = stateFile();
    for (const char* key : {"armedAt", "armedBy", "armedAtMonotonicNs", "armedAtBoot", "updateInstall"})
        EXPECT_FALSE(saved.contains(key)) << key;
    ASSERT_EQ(saved["events"].size(), 1u);
    EXPECT_EQ(saved["events"][0]["id"], id.uuidString());
}

TEST_F(StoreArmingTest, InstallAtLock) {
    armedStore();
    store->updateReady(installer());
    EXPECT_TRUE(store->updateWaitsForLock.get());
    platform::ScopedLogCapture log;

    // Lock, 5.0 s settle, install.
    monitor->locked = true;
    monitor->lock(LockSignal::locked);
    EXPECT_TRUE(log.contains("settle: 5.000000 s after locked"));
    rt.advance(4.9);
    EXPECT_EQ(installs, 0);
    rt.advance(0.1);
    EXPECT_EQ(installs, 1);
    ASSERT_TRUE(inFlight().updateInstall());
    EXPECT_EQ(inFlight().updateInstall()->signal, "locked");
    EXPECT_TRUE(inFlight().updateInstall()->screenLocked);
    EXPECT_EQ(stateFile()["updateInstall"]["signal"], "locked");
    EXPECT_EQ(alertWatch->calls.back(), "updating");

    // The program is still running 60 s of uptime later, asleep for an hour in between.
    rt.sleep(3600);
    rt.advance(59);
    EXPECT_TRUE(inFlight().updateInstall());
    rt.advance(1);
    EXPECT_FALSE(inFlight().updateInstall());
    EXPECT_TRUE(log.contains("install did not go ahead: carrying on as before"));
    EXPECT_FALSE(stateFile().contains("updateInstall"));
    EXPECT_EQ(alertWatch->calls.back(), "updateOver");
}

TEST_F(StoreArmingTest, TheSettleEndsWithoutInstalling) {
    armedStore();
    store->updateReady(installer());
    platform::ScopedLogCapture log;
    // An unlock inside the settle.
    monitor->locked = true;
    monitor->lock(LockSignal::locked);
    rt.advance(2);
    inFlight().lastUnlockSeenAt() = platform::Date::now();
    rt.advance(3);
    EXPECT_EQ(installs, 0);
    EXPECT_TRUE(
        log.contains("settle over, not away (on 1, locked 1, display asleep 0, unlocked since 1, computer asleep 0, "
                     "unlock under way 0): waits for the next lock"));
    // Sleep inside the settle, and a lock while asleep.
    rt.advance(1);
    monitor->lock(LockSignal::displaySleep);
    monitor->lock(LockSignal::sleep);
    EXPECT_TRUE(log.contains("settle ended by sleep: waits for the next lock"));
    monitor->lock(LockSignal::locked);
    rt.advance(10);
    EXPECT_EQ(installs, 0);
    monitor->lock(LockSignal::wake);
    // Switching users or shutting down ends the sitting but starts no settle.
    inFlight().armedThisSitting() = true;
    monitor->lock(LockSignal::switchedUser);
    monitor->lock(LockSignal::shutDown);
    rt.advance(10);
    EXPECT_EQ(installs, 0);
    EXPECT_FALSE(inFlight().armedThisSitting());
    EXPECT_TRUE(store->updateWaitsForLock.get());
    // A lock while an unlock is dealt with.
    monitor->locked = false;
    unlockInHand();
    monitor->lock(LockSignal::locked);
    EXPECT_TRUE(log.contains("lock (locked) while an unlock is dealt with: waits for the next lock"));
}

TEST_F(StoreArmingTest, UpdateReadyWhileOffOrWithTheDisplayAsleep) {
    launchStore();
    EXPECT_FALSE(store->updateReady(installer()));
    EXPECT_EQ(installs, 1);
    store->turnOn(ArmSource::owner());
    displayAsleep = true;
    EXPECT_TRUE(store->updateReady(installer()));
    rt.advance(5);
    EXPECT_EQ(installs, 2);
    EXPECT_EQ(inFlight().updateInstall()->signal, "display-sleep");
    store->updateWithdrawn();
    EXPECT_FALSE(store->updateWaitsForLock.get());
}

TEST_F(StoreArmingTest, TheRelaunchCheckTakesAnUnlockedScreenAsAnUnlock) {
    struct Case {
        double bootDifference;
        bool locked;
        bool startsUnlock;
    };
    for (const Case& c : {Case{0.5, false, true}, Case{2.0, false, false}, Case{0.0, true, false}}) {
        store.reset();
        std::filesystem::remove(dir / "state.json");
        launchStore();
        store->turnOn(ArmSource::owner());
        UpdateInstall record{platform::Date::now(), "locked", true, *bootTime + c.bootDifference};
        inFlight().updateInstall() = record;
        store->save(true);
        store.reset();
        monitor->locked = c.locked;
        launchStore();
        EXPECT_FALSE(stateFile().contains("updateInstall"));
        scriptBurst({0.6}, 0.5);
        rt.advance(1.0);
        EXPECT_EQ(store->unlockInHand().has_value(), c.startsUnlock) << c.bootDifference;
        if (!c.startsUnlock) continue;
        EXPECT_EQ(inFlight().relaunchUnlockID(), store->unlockInHand());
        rt.advance(1.0);
        monitor->unlock();  // the unlock signal the relaunch swallowed, within 3.0 s
        EXPECT_EQ(store->events.get().size(), 1u);
    }
}

TEST_F(StoreArmingTest, AStoreGoneWhileAnUpdateWaitsLeavesNothingThatRunsLater) {
    // Each wait of the install at lock outlives the store it began in; under the sanitizer a wait that reached
    // the store afterwards would fail here.

    // The guard on with an update held, the screen locked `after` seconds ago.
    auto lockedWithUpdate = [&](double after) {
        armedStore();
        store->updateReady(installer());
        monitor->locked = true;
        monitor->lock(LockSignal::locked);
        rt.advance(after);
    };
    struct Case {
        const char* name;
        std::function<void()> stage;
        int installs;
    };
    const Case cases[] = {
        {"the settle after a lock", [&] { lockedWithUpdate(1); }, 0},
        {"the lapse after the install", [&] { lockedWithUpdate(5); }, 1},
        {"the relaunch check",
         [&] {
             armedStore();
             inFlight().updateInstall() = UpdateInstall{platform::Date::now(), "locked", true, *bootTime};
             store->save(true);
             store.reset();
             launchStore();
         },
         0},
    };
    for (const auto& c : cases) {
        store.reset();
        std::filesystem::remove(dir / "state.json");
        monitor->locked = false;
        installs = 0;
        c.stage();
        inFlight().observers().clear();
        std::size_t checkInCalls = alertWatch->calls.size();
        int bursts = camera->bursts;
        store.reset();
        scriptBurst({0.6}, 0.5);
        rt.advance(120);
        EXPECT_EQ(installs, c.installs) << c.name;
        EXPECT_EQ(alertWatch->calls.size(), checkInCalls) << c.name << ": no lapse reported";
        EXPECT_EQ(camera->bursts, bursts) << c.name << ": no unlock taken";
    }
}

TEST_F(StoreArmingTest, QuitWaitsAndPrepareForQuitIsBounded) {
    armedStore();
    EXPECT_FALSE(store->quitWaitsForReport(false));
    EXPECT_TRUE(store->quitWaitsForReport(true));
    UUID id = unlockInHand();
    EXPECT_FALSE(store->quitWaitsForReport(true)) << "the unlock in hand is waited for instead";

    // A location that never comes, hand-offs that outlast the quit, an alert that stays queued.
    choice.location = true;
    locator->after = 1e9;
    vaultClient->uploadSeconds = 60;
    push->seconds = 60;
    alertWatch->hurrySeconds = 60;
    rt.advance(5);
    id = unlockInHand();
    std::size_t notices = notifier->notices.size();
    // Stepped by hand: the whole quit must end within 20 s of virtual time.
    auto quit = startQuit();
    double waited = 0;
    while (!quit.isFinished() && waited < 20) {
        rt.advance(0.01);
        waited += 0.01;
    }
    ASSERT_TRUE(quit.isFinished());
    EXPECT_GT(waited, 3.0) << "the report waits had 3.0 s before they were hurried";
    EXPECT_TRUE(store->event(id)->resolved);
    EXPECT_FALSE(inFlight().reportingForQuit());
    EXPECT_FALSE(inFlight().hurryReports());
    EXPECT_EQ(alertWatch->count("hurry"), 1u);
    ASSERT_EQ(notifier->notices.size(), notices + 1) << "the unlock ended by the quit is posted";
    EXPECT_EQ(notifier->notices.back().at, store->event(id)->date);
    // Only the waits were given up: the hand-offs go on, in case the quit is called off.
    ASSERT_TRUE(inFlight().vaultHandOff() && inFlight().pushHandOff());
    EXPECT_FALSE(inFlight().vaultHandOff().isCancelled());
    EXPECT_FALSE(inFlight().pushHandOff().isCancelled());
    rt.advance(60);
    EXPECT_TRUE(inFlight().vaultHandOff().isFinished());
    EXPECT_TRUE(inFlight().pushHandOff().isFinished());

    // Nothing in hand: returns at once.
    auto again = startQuit();
    rt.runUntilIdle();
    EXPECT_TRUE(again.isFinished());
}

}  // namespace
}  // namespace vestagon
