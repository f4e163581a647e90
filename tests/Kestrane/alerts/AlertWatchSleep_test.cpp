// The check-in watch around sleep and power-off: the hold of a system sleep, let go by an answer, by its
// cap or at once, and the power-off mark with its 120-s wait.
#include "tests/Kestrane/alerts/AlertWatchTestBed.h"

#include <set>
#include <vector>

#include "platform/system/SessionNotices.h"

namespace vestagon {
namespace {

using Answer = testsupport::FakeTransferService::Answer;
using Message = platform::SystemPower::Message;

class AlertWatchSleepTest : public AlertWatchTestBed {
protected:
    void SetUp() override { defaults->setBool("watch.seen", true); }

    /// Started on, its on-beat sent a spacing ago: the next beat goes at once.
    void startedOn() {
        started(true);
        rt.advance(AlertWatch::beatSpacing);
    }

    /// A sleep held for the asleep beat: its immediate copy fails after 0.1 s while the background copy stays
    /// out, and the immediate copy sent again answers `again` 0.2 s later.
    void holdWhileTheImmediateCopyFails(int again) {
        startedOn();
        net->answer("/api/watch/beat", Answer{.status = 503, .delay = 0.1}, 1);
        net->answer("/api/watch/beat", Answer{.hold = true}, 1);
        net->answer("/api/watch/beat", Answer{.status = again, .delay = 0.2}, 1);
        EXPECT_FALSE(power.sleep());
        rt.advance(0.29);
        EXPECT_EQ(power.allowed, 0) << "the failure of one copy lets nothing go while the other is out";
        rt.advance(0.02);
        auto beats = sentTo("beat");
        ASSERT_EQ(beatNames(), "on,asleep,asleep,asleep");
        EXPECT_FALSE(onBackground(beats[3])) << "sent again on the immediate channel, at once";
    }
};

TEST_F(AlertWatchSleepTest, AnImmediateCopySentAgainForTheSleepLetsItGoWithItsAnswer) {
    holdWhileTheImmediateCopyFails(200);
    EXPECT_EQ(power.allowCalls, 1);
    EXPECT_EQ(logged("sleep: let go after 300 ms (answered 200)"), 1u);
}

TEST_F(AlertWatchSleepTest, AnImmediateCopySentAgainForTheSleepThatFailsTooLetsItGoAndIsNotSentAThirdTime) {
    holdWhileTheImmediateCopyFails(503);
    EXPECT_EQ(power.allowCalls, 1);
    EXPECT_EQ(logged("sleep: let go after 300 ms (answered 503)"), 1u);
    rt.advance(1);
    EXPECT_EQ(beatNames(), "on,asleep,asleep,asleep");
}

TEST_F(AlertWatchSleepTest, WithNothingOnItsWayTheSleepGoesAtOnce) {
    started(false);
    EXPECT_EQ(power.registrations, 1);
    EXPECT_TRUE(power.sleep());
    EXPECT_EQ(logged("sleep: nothing on its way, let go at once"), 1u);
    EXPECT_TRUE(net->sent().empty());
}

TEST_F(AlertWatchSleepTest, AnAnswerAfter800MillisecondsLetsTheSleepGo) {
    startedOn();
    net->answer("/api/watch/beat", Answer{.status = 200, .delay = 0.8});
    EXPECT_FALSE(power.sleep());
    EXPECT_EQ(beatNames(), "on,asleep,asleep");
    EXPECT_EQ(logged("sleep: held for 1 request(s), cap 5 s"), 1u);
    rt.advance(0.79);
    EXPECT_EQ(power.allowed, 0);
    rt.advance(0.02);
    EXPECT_EQ(power.allowed, 1);
    EXPECT_EQ(logged("sleep: let go after 800 ms (answered 200)"), 1u);
    // The cap finds the hold let go: no second allow, no line.
    rt.advance(10);
    EXPECT_EQ(power.allowCalls, 1);
    EXPECT_EQ(logged("sleep: let go"), 1u);
    EXPECT_EQ(probe().openSleepHolds(), 0u);
}

TEST_F(AlertWatchSleepTest, TheCapLetsTheSleepGoWhenNoAnswerComes) {
    started(true);
    net->answer("/api/watch/beat", Answer{.hold = true});
    EXPECT_FALSE(power.sleep());
    rt.advance(4.9);
    EXPECT_EQ(power.allowed, 0);
    rt.advance(0.2);
    EXPECT_EQ(power.allowCalls, 1);
    EXPECT_EQ(logged("sleep: let go after 5000 ms (cap)"), 1u);
}

TEST_F(AlertWatchSleepTest, TheHoldIsLetGoOnceAlsoAfterTheWatchIsGone) {
    started(true);
    net->answer("/api/watch/beat", Answer{.hold = true});
    EXPECT_FALSE(power.sleep());
    watch.reset();
    rt.advance(6);
    EXPECT_EQ(power.allowCalls, 1);
    // A message to a registration whose watch is gone is allowed at once.
    EXPECT_TRUE(power.sleep());
    EXPECT_EQ(power.allowCalls, 2);
}

TEST_F(AlertWatchSleepTest, TheNoticeAndThePowerMessageOfOneSleepQueueOneSleepingBeat) {
    startedOn();
    net->answer("/api/watch/beat", Answer{.hold = true});
    workspace.post(platform::workspace_notice::willSleep);
    EXPECT_FALSE(power.sleep());
    EXPECT_EQ(beatNames(), "on,asleep,asleep");
    EXPECT_FALSE(probe().heartbeatRunning());
    // Waking declares the watch awake with a forced beat, a spacing after the asleep beat, and restarts the
    // heartbeat.
    net->release();
    rt.runUntilIdle();
    workspace.post(platform::workspace_notice::didWake);
    rt.advance(AlertWatch::beatSpacing);
    EXPECT_EQ(beatNames(), "on,asleep,asleep,on");
    EXPECT_TRUE(probe().heartbeatRunning());
}

TEST_F(AlertWatchSleepTest, ASleepWithinTheSpacingIsHeldForTheAsleepBeatThatWaitsItOut) {
    started(true);  // the on-beat goes now
    rt.advance(0.4);
    net->answer("/api/watch/beat", Answer{.status = 200, .delay = 0.1});
    EXPECT_FALSE(power.sleep());
    EXPECT_EQ(beatNames(), "on");
    rt.advance(0.59);
    EXPECT_EQ(beatNames(), "on");
    rt.advance(0.02);
    EXPECT_EQ(beatNames(), "on,asleep,asleep");
    EXPECT_EQ(power.allowed, 0);
    rt.advance(0.1);
    EXPECT_EQ(power.allowed, 1);
    EXPECT_EQ(logged("sleep: let go after 700 ms (answered 200)"), 1u);
}

// A faulty system's storm: 3,000 sleeps and wakes in 2.2 s, each told by its notice and the sleeps by their power
// message too, while the service answers in 5 ms. The beats go a spacing apart, each telling where things stand
// then; every sleep is let go; the last beat tells the computer awake, and nothing stays queued or held.
TEST_F(AlertWatchSleepTest, AStormOfSleepsAndWakesCostsABeatASecondAndEndsAwake) {
    startedOn();
    rt.advance(10);
    net->answer("/api/watch/beat", Answer{.status = 200, .delay = 0.005});
    const std::size_t before = sentTo("beat").size();
    constexpr int pairs = 3000;
    constexpr double step = 2.2 / (2 * pairs);
    for (int i = 0; i < pairs; ++i) {
        workspace.post(platform::workspace_notice::willSleep);
        power.sleep();
        rt.advance(step);
        workspace.post(platform::workspace_notice::didWake);
        rt.advance(step);
    }
    rt.advance(10);  // past the last hold's cap and the last spacing

    std::vector<platform::Json> beats;
    for (const auto& s : sentTo("beat")) beats.push_back(platform::parseJson(body(s)).value_or(nullptr));
    beats.erase(beats.begin(), beats.begin() + static_cast<std::ptrdiff_t>(before));
    std::set<std::int64_t> told;
    for (const auto& b : beats) told.insert(b.value("seq", std::int64_t{0}));
    // One a spacing from the storm's start to its end, and the last, each asleep one on both channels.
    EXPECT_LE(told.size(), 5u) << beatNames();
    EXPECT_LE(beats.size(), 2 * told.size());
    ASSERT_FALSE(beats.empty());
    EXPECT_EQ(beats.back().value("on", false), true) << beats.back().dump();
    EXPECT_EQ(beats.back().value("sleeping", true), false) << beats.back().dump();
    EXPECT_EQ(power.allowed, pairs);
    EXPECT_EQ(probe().openSleepHolds(), 0u);
    EXPECT_TRUE(probe().outbox().ops.empty()) << platform::dump(probe().outbox().toJson());
    EXPECT_TRUE(probe().heartbeatRunning());
}

TEST_F(AlertWatchSleepTest, APowerOffStoresTheMarkAndDeclaresAwakeAfter120Seconds) {
    mark = platform::Json{{"boot", platform::jsonNumber(1000.0)}, {"session", 7}};
    startedOn();
    workspace.post(platform::workspace_notice::willPowerOff);
    rt.runUntilIdle();
    EXPECT_EQ(beatNames(), "on,asleep,asleep");
    auto stored = defaults->dataForKey("watch.shutDownMark");
    ASSERT_TRUE(stored);
    EXPECT_EQ(platform::stringFrom(*stored), R"({"boot":1000,"session":7})");
    // The power message follows the notice: it holds for what is out, without a second sleeping beat.
    EXPECT_TRUE(power.sleep(Message::willPowerOff));
    EXPECT_EQ(beatNames(), "on,asleep,asleep");
    rt.advance(119);
    EXPECT_EQ(beatNames(), "on,asleep,asleep");
    rt.advance(1.5);
    EXPECT_EQ(beatNames(), "on,asleep,asleep,on");
    EXPECT_FALSE(defaults->objectForKey("watch.shutDownMark"));
}

TEST_F(AlertWatchSleepTest, AQuitAfterAPowerOffSendsNoQuitBeat) {
    started(true);
    workspace.post(platform::workspace_notice::willPowerOff);
    rt.runUntilIdle();
    app.post(platform::application_notice::willTerminate);
    rt.runUntilIdle();
    EXPECT_EQ(beatNames(), "on,asleep,asleep");
}

TEST_F(AlertWatchSleepTest, AnUpdateToldOnceAndItsEnd) {
    started(true);
    watch->updating();
    rt.runUntilIdle();
    EXPECT_TRUE(defaults->boolForKey("watch.updating"));
    EXPECT_FALSE(probe().heartbeatRunning());
    watch->updating();
    app.post(platform::application_notice::willTerminate);
    rt.runUntilIdle();
    EXPECT_EQ(beatNames(), "on,updating,updating");
    watch->updateOver();
    rt.advance(AlertWatch::beatSpacing);  // the on-beat waits out the spacing after the updating beat
    EXPECT_EQ(beatNames(), "on,updating,updating,on");
    EXPECT_FALSE(defaults->objectForKey("watch.updating"));
    EXPECT_TRUE(probe().heartbeatRunning());
}

}  // namespace
}  // namespace vestagon
