// The idle check-in on virtual time over a store of fakes: its state table, the equality edges, a return
// absorbed by an unlock under way, the lock, and reads that get no answer.
#include "Kestrane/extras/IdleCheckIn.h"

#include <gtest/gtest.h>

#include "Kestrane/core/ExtrasLaunch.h"
#include "tests/support/FakeIdleTime.h"
#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using IdleCheckInRules::State;

class IdleCheckInTest : public testsupport::StoreTestBed {
protected:
    testsupport::FakeIdleTime idle;
    testsupport::TempDir files;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(files / "defaults.json");
    std::shared_ptr<IdleCheckIn> checkIn;

    void startCheckIn(int minutes) {
        checkIn = std::make_shared<IdleCheckIn>(defaults);
        checkIn->setGuard(guardLinkOf(store));
        checkIn->setMinutes(minutes);
    }
    /// Sets the idle time and runs the next tick.
    void tick(double seconds) {
        idle.seconds = seconds;
        ASSERT_TRUE(checkIn->period());
        rt.advance(*checkIn->period());
    }
    int idleReturns() {
        int n = 0;
        for (const auto& e : store->events.get()) n += e.trigger && e.trigger->kind == "idle-return";
        return n;
    }
};

TEST_F(IdleCheckInTest, TheStateTableWithItsEqualityEdges) {
    armedStore();
    startCheckIn(5);
    EXPECT_EQ(checkIn->period(), 15.0);
    tick(299.9);
    EXPECT_EQ(checkIn->state(), State::watching);
    tick(300);  // exactly the threshold: away
    EXPECT_EQ(checkIn->state(), State::away);
    EXPECT_EQ(checkIn->period(), 1.0);
    tick(300);  // still exactly the threshold: still away
    EXPECT_EQ(checkIn->state(), State::away);
    EXPECT_EQ(idleReturns(), 0);
    tick(2);  // input: back
    EXPECT_EQ(checkIn->state(), State::watching);
    EXPECT_EQ(checkIn->period(), 15.0);
    EXPECT_EQ(idleReturns(), 1);
}

TEST_F(IdleCheckInTest, WithTheGuardOffTicksRunButTheStateStaysWatching) {
    launchStore();
    startCheckIn(5);
    for (int i = 0; i < 3; ++i) tick(10000);
    EXPECT_EQ(checkIn->state(), State::watching);
    EXPECT_EQ(idle.reads, 3);
    EXPECT_EQ(checkIn->period(), 15.0);
}

TEST_F(IdleCheckInTest, ALockWhileAwayGoesBackToWatchingWithoutARecord) {
    armedStore();
    startCheckIn(5);
    tick(400);
    ASSERT_EQ(checkIn->state(), State::away);
    monitor->locked = true;
    tick(0);
    EXPECT_EQ(checkIn->state(), State::watching);
    EXPECT_EQ(checkIn->period(), 15.0);
    EXPECT_EQ(idleReturns(), 0);
}

TEST_F(IdleCheckInTest, AReturnWhileAnUnlockIsUnderWayIsAbsorbed) {
    armedStore();
    startCheckIn(5);
    tick(400);
    scriptBurst({0.6}, 30);
    monitor->unlock();  // an unlock with a long burst: under way
    rt.runUntilIdle();
    ASSERT_TRUE(store->unlockUnderWay());
    auto before = store->events.get().size();
    tick(1);
    EXPECT_EQ(checkIn->state(), State::watching);
    EXPECT_EQ(store->events.get().size(), before);
}

TEST_F(IdleCheckInTest, AReadWithoutAnswerChangesNothing) {
    armedStore();
    startCheckIn(5);
    tick(400);
    ASSERT_EQ(checkIn->state(), State::away);
    idle.seconds = std::nullopt;
    rt.advance(5);
    EXPECT_EQ(checkIn->state(), State::away) << "not read as 0, which would be a return";
    EXPECT_EQ(idleReturns(), 0);
}

TEST_F(IdleCheckInTest, ChangingTheMinutesWhileAwayKeepsTheStateAndTheOneSecondPoll) {
    armedStore();
    startCheckIn(5);
    tick(400);
    checkIn->setMinutes(10);
    EXPECT_EQ(checkIn->state(), State::away);
    EXPECT_EQ(checkIn->period(), 1.0);
    tick(400);  // under the new threshold of 600 s: a return
    EXPECT_EQ(idleReturns(), 1);
    checkIn->setMinutes(0);
    EXPECT_EQ(checkIn->period(), std::nullopt);
    EXPECT_EQ(checkIn->state(), State::watching);
    EXPECT_EQ(defaults->integerForKey("checkIn.minutes"), 0);
}

TEST_F(IdleCheckInTest, StoredMinutesOutsideTheChoicesReadAsOff) {
    struct Case {
        std::int64_t stored;
        int read;
    };
    for (const Case c : {Case{7, 0}, Case{-5, 0}, Case{30, 30}, Case{15, 15}}) {
        (void)defaults->setInteger("checkIn.minutes", c.stored);
        EXPECT_EQ(IdleCheckIn(defaults).minutes.get(), c.read) << c.stored;
    }
}

TEST_F(IdleCheckInTest, WithoutAStoreOrMinutesNoTimerRuns) {
    auto alone = std::make_shared<IdleCheckIn>(defaults);
    alone->setMinutes(5);
    EXPECT_EQ(alone->period(), std::nullopt) << "no store";
    launchStore();
    alone->setGuard(guardLinkOf(store));
    alone->reschedule();
    EXPECT_EQ(alone->period(), 15.0);
    store.reset();
    rt.advance(15);
    alone->reschedule();
    EXPECT_EQ(alone->period(), std::nullopt) << "store gone";
}

}  // namespace
}  // namespace vestagon
