// The check-in watch on virtual time over a scripted transfer service: the start, the channel plan, the
// copies of one attempt, repeats, heartbeats, the backstop switches, sign-out, deletion and quitting.
#include "tests/Kestrane/alerts/AlertWatchTestBed.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/ISO8601.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {
namespace {

using platform::UUID;
using Sent = testsupport::FakeTransferService::Sent;
using Answer = testsupport::FakeTransferService::Answer;

const UUID kEvent = *UUID::parse("E0E0E0E0-0000-4000-8000-000000000002");

class AlertWatchTest : public AlertWatchTestBed {
protected:
    void SetUp() override { defaults->setBool("watch.seen", true); }
    WatchedUnlock unlock() { return {kEvent, platform::Date::now(), "unlock", 0, std::nullopt, std::nullopt}; }
};

TEST_F(AlertWatchTest, TheFirstStartTellsAFreshContainerWithTheOnBeat) {
    defaults->removeObjectForKey("watch.seen");
    started(true);
    auto beats = sentTo("beat");
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_FALSE(onBackground(beats[0]));
    EXPECT_NE(body(beats[0]).find(R"("reset":"container")"), std::string::npos) << body(beats[0]);
    EXPECT_EQ(beats[0].request.value("Authorization"), "Bearer tok");
    EXPECT_EQ(beats[0].request.value("Content-Type"), "application/json");
    EXPECT_EQ(beats[0].request.httpMethod, "POST");
    EXPECT_EQ(beats[0].request.timeoutInterval, 10);
    rt.runUntilIdle();
    // Answered: the reset was told once and is gone; the outbox is empty.
    EXPECT_FALSE(probe().storedReset());
    EXPECT_TRUE(probe().outbox().ops.empty());
    EXPECT_FALSE(defaults->objectForKey("watch.outbox"));
    EXPECT_TRUE(watch->lastCheckIn.get());
    EXPECT_TRUE(defaults->boolForKey("watch.toldOn"));
    EXPECT_EQ(logged("answer: on seq"), 1u);
}

TEST_F(AlertWatchTest, TheStartChoosesItsResetReason) {
    struct Case {
        const char* name;
        bool toldOn, asleep, updating, on;
        std::optional<double> storedBoot;  // a shut-down mark of session 7
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"told on, starts off", true, false, false, false, std::nullopt, "state"},
        {"told on and awake, starts on", true, false, false, true, std::nullopt, "quit"},
        {"not told on", false, false, false, true, std::nullopt, std::nullopt},
        {"updating, starts on", false, false, true, true, std::nullopt, std::nullopt},
        {"updating, starts off", false, false, true, false, std::nullopt, "state"},
        {"asleep, same boot within 1 s", true, true, false, true, 1000.5, "unverified-quit"},
        {"asleep, another boot", true, true, false, true, 1001.5, std::nullopt},
    };
    for (const auto& c : cases) {
        for (const auto& key : {"watch.toldOn", "watch.asleep", "watch.updating", "watch.reset", "watch.shutDownMark"})
            defaults->removeObjectForKey(key);
        defaults->setBool("watch.toldOn", c.toldOn);
        defaults->setBool("watch.asleep", c.asleep);
        if (c.updating) defaults->setBool("watch.updating", true);
        if (c.storedBoot)
            defaults->setData(
                "watch.shutDownMark",
                platform::dataFrom(platform::dump(platform::Json{{"boot", *c.storedBoot}, {"session", 7}})));
        mark = platform::Json{{"boot", 1000.0}, {"session", 7}};
        signedIn = false;  // nothing is sent, so the reset stays stored
        started(c.on);
        auto reset = probe().storedReset();
        EXPECT_EQ(reset ? std::optional(reset->reason) : std::nullopt, c.reason) << c.name;
        EXPECT_FALSE(defaults->objectForKey("watch.updating")) << c.name;
        EXPECT_FALSE(defaults->objectForKey("watch.shutDownMark")) << c.name;
    }
}

TEST_F(AlertWatchTest, StartingOffWhileToldOnQueuesAnOffBeatCarryingTheStateReset) {
    defaults->setBool("watch.toldOn", true);
    started(false);
    // An off-beat goes on both channels.
    auto beats = sentTo("beat");
    ASSERT_EQ(beats.size(), 2u);
    EXPECT_NE(body(beats[0]).find(R"("reason":"off","reset":"state")"), std::string::npos) << body(beats[0]);
    EXPECT_EQ(body(beats[0]), body(beats[1]));
    EXPECT_NE(onBackground(beats[0]), onBackground(beats[1]));
}

TEST_F(AlertWatchTest, ChannelPlanOfEachRoute) {
    started(true);
    net->clearAnswers();
    watch->watchUnlock(unlock());
    rt.runUntilIdle();
    auto pending = sentTo("pending");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(onBackground(pending[0]));
    ASSERT_TRUE(pending[0].file);
    EXPECT_TRUE(isOutboxFileName(pending[0].file->filename().string()));
    EXPECT_TRUE(pending[0].file->string().ends_with("-1.json"));
    EXPECT_EQ(pending[0].taskDescription->rfind("watch|", 0), 0u);
    // The body file is gone once its upload ended.
    EXPECT_FALSE(std::filesystem::exists(*pending[0].file));
    watch->cancel(kEvent);
    rt.runUntilIdle();
    auto cancels = sentTo("cancel");
    ASSERT_EQ(cancels.size(), 2u);
    EXPECT_NE(onBackground(cancels[0]), onBackground(cancels[1]));
    EXPECT_EQ(body(cancels[0]), R"({"eventId":")" + kEvent.lowercased() + R"("})");
    EXPECT_EQ(body(cancels[0]), body(cancels[1]));
    EXPECT_EQ(*cancels[0].taskDescription == *cancels[1].taskDescription, false);  // only one names a file
    EXPECT_TRUE(probe().watched().empty());
}

TEST_F(AlertWatchTest, ACheckInWhoseBodyFileCannotBeWrittenGoesFromMemoryAndIsSaidOnce) {
    started(true);
    net->clearAnswers();
    platform::ScopedLogCapture log;
    // Nothing can be written into the outbox: a file stands in its place (the tests run as root, whom a
    // read-only folder would not stop). The pending check-in still goes, its body from memory.
    std::filesystem::remove_all(dir / "outbox");
    ASSERT_TRUE(platform::writeFileAtomically(dir / "outbox", std::string_view("not a folder")));
    watch->watchUnlock(unlock());
    rt.runUntilIdle();
    auto pending = sentTo("pending");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_FALSE(pending[0].file);
    EXPECT_NE(body(pending[0]).find(kEvent.lowercased()), std::string::npos) << body(pending[0]);
    // Later check-ins go the same way, and the folder's trouble is said once.
    watch->cancel(kEvent);
    rt.runUntilIdle();
    EXPECT_EQ(sentTo("cancel").size(), 2u);
    std::size_t said = 0;
    for (const auto& m : log.messages())
        if (m.find("check-in body not written") != std::string::npos) ++said;
    EXPECT_EQ(said, 1u);
}

TEST_F(AlertWatchTest, ABackgroundAnswerCancelsTheImmediateCopyAndLogsIt) {
    started(true);
    net->answer("/api/watch/release", Answer{.status = 200, .delay = 5.0}, 1);  // the immediate copy is slow
    net->answer("/api/watch/release", Answer{.status = 200, .delay = 0.2}, 1);
    watch->watchUnlock(unlock());
    rt.runUntilIdle();
    watch->release(kEvent);
    rt.advance(1);
    EXPECT_TRUE(probe().outbox().ops.empty());
    EXPECT_EQ(logged("answer: release seq 0 on background, HTTP 200 done"), 1u);
    EXPECT_EQ(logged("cancelled: release seq 0 on immediate after"), 1u);
    EXPECT_EQ(logged("answer: earlier"), 0u);
}

TEST_F(AlertWatchTest, EachCopysAnswerLineTellsHowLongThatCopyTookAndNothingIsKeptAfter) {
    struct Case {
        const char* name;
        AlertWatchRoute route;
        Answer immediate, background;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"the immediate copy fails before the background copy answers",
         AlertWatchRoute::extend,
         {.status = 503, .delay = 0.3},
         {.status = 200, .delay = 0.7},
         {"answer: extend seq 0 on immediate, HTTP 503 failed in 300 ms",
          "answer: extend seq 0 on background, HTTP 200 done in 700 ms"}},
        {"the background copy answers and the immediate one is cancelled",
         AlertWatchRoute::release,
         {.status = 200, .delay = 5.0},
         {.status = 200, .delay = 0.2},
         {"answer: release seq 0 on background, HTTP 200 done in 200 ms",
          "cancelled: release seq 0 on immediate after 200 ms: the other copy answered"}},
    };
    started(true);
    for (const auto& c : cases) {
        const UUID event = UUID::random();
        watch->watchUnlock({event, platform::Date::now(), "unlock", 0, std::nullopt, std::nullopt});
        rt.runUntilIdle();
        const std::string path = "/api/watch/" + std::string(rawValue(c.route));
        net->answer(path, c.immediate, 1);
        net->answer(path, c.background, 1);
        c.route == AlertWatchRoute::extend ? watch->extend(event) : watch->release(event);
        rt.advance(1);
        for (const auto& line : c.lines) EXPECT_EQ(logged(line), 1u) << c.name << ": " << line;
        EXPECT_EQ(probe().sendRecords(), 0u) << c.name;
        // A planned immediate copy finds the attempt answered and keeps nothing either.
        rt.advance(5);
        EXPECT_EQ(probe().sendRecords(), 0u) << c.name;
    }
}

TEST_F(AlertWatchTest, AFailedImmediateCopyLeavesTheBackgroundCopyToAnswer) {
    started(true);
    net->answer("/api/watch/extend", Answer{.status = 503}, 1);
    net->answer("/api/watch/extend", Answer{.status = 200, .delay = 1.0}, 1);
    watch->watchUnlock(unlock());
    rt.runUntilIdle();
    watch->extend(kEvent);
    rt.advance(0.5);
    // The immediate copy failed: the op stays out, a delayed immediate copy is planned.
    ASSERT_EQ(probe().outbox().ops.size(), 1u);
    EXPECT_TRUE(probe().outbox().ops[0].sentAt);
    rt.advance(1.0);
    EXPECT_TRUE(probe().outbox().ops.empty());
    rt.advance(5);
    EXPECT_EQ(sentTo("extend").size(), 2u);  // the planned copy found the op answered and did not go
}

TEST_F(AlertWatchTest, APlainBeatOnItsSecondAttemptGetsDelayedImmediateCopies) {
    net->answer("/api/watch/beat", Answer{.status = 0, .error = -1004}, 1);   // attempt 1 fails at once
    net->answer("/api/watch/beat", Answer{.status = 200, .delay = 1000}, 1);  // attempt 2, background: slow
    net->answer("/api/watch/beat", Answer{.status = 503});                    // every immediate copy fails
    jitter = 1.0;
    started(true);
    auto beats = sentTo("beat");
    ASSERT_EQ(beats.size(), 2u);
    EXPECT_FALSE(onBackground(beats[0]));
    EXPECT_TRUE(onBackground(beats[1]));
    // Immediate copies of attempt 2 follow 2, 4, 8, 16, 32 and then 60 s apart.
    std::vector<double> at;
    std::size_t seen = beats.size();
    for (int second = 1; second <= 125; ++second) {
        rt.advance(1);
        if (sentTo("beat").size() > seen) {
            seen = sentTo("beat").size();
            at.push_back(second);
        }
    }
    EXPECT_EQ(at, (std::vector<double>{2, 6, 14, 30, 62, 122}));
    for (std::size_t i = 2; i < sentTo("beat").size(); ++i) EXPECT_FALSE(onBackground(sentTo("beat")[i]));
}

TEST_F(AlertWatchTest, ABeatRepeatedWithin60SecondsIsNotQueued) {
    started(true);
    const auto seq = defaults->integerForKey("watch.seq");
    rt.advance(59);
    probe().declareAwake();  // not forced: the last on-beat was 59 s ago
    rt.runUntilIdle();
    EXPECT_EQ(sentTo("beat").size(), 1u);
    EXPECT_EQ(defaults->integerForKey("watch.seq"), seq);
    rt.advance(1);
    probe().declareAwake();
    rt.runUntilIdle();
    EXPECT_EQ(sentTo("beat").size(), 2u);
}

TEST_F(AlertWatchTest, HeartbeatsComeWithTheirSpread) {
    jitter = 0.0;
    started(true);
    rt.advance(143.9);
    EXPECT_EQ(sentTo("beat").size(), 1u);
    jitter = 1.0;  // drawn for the next spread, right after the tick
    rt.advance(0.2);
    EXPECT_EQ(sentTo("beat").size(), 2u);
    rt.advance(215.8);
    EXPECT_EQ(sentTo("beat").size(), 2u);
    rt.advance(0.2);
    EXPECT_EQ(sentTo("beat").size(), 3u);
    // Off: the heartbeat stops.
    watch->setOn(false);
    rt.advance(600);
    EXPECT_EQ(beatNames(), "on,on,on,off,off");
    EXPECT_FALSE(probe().heartbeatRunning());
}

TEST_F(AlertWatchTest, AHeartbeatLeavesTheSettingsFileAsItFoundItButForItsNumber) {
    started(true);
    rt.advance(platform::Defaults::soonSpacing);  // the settings file holds where the start left things
    const auto settings = [this] {
        auto json = platform::parseJson(platform::stringFrom(platform::readFile(dir / "defaults.json").data.value()));
        return json.value();
    };
    const auto withoutSeq = [](platform::Json json) {
        json.erase("watch.seq");
        return json;
    };
    const platform::Json before = settings();
    net->answer("/api/watch/beat", {.hold = true});
    rt.advance(217);  // the heartbeat goes; its answer waits
    ASSERT_GE(net->heldCount(), 1u);
    EXPECT_EQ(probe().outbox().ops.size(), 1u);
    // On its way, it is in memory only: a relaunch tells the service where things stand with its own beat.
    EXPECT_EQ(withoutSeq(settings()), withoutSeq(before));
    EXPECT_NE(settings()["watch.seq"], before["watch.seq"]) << "its number is kept, so numbers only rise";
    net->clearAnswers();
    net->release();
    rt.runUntilIdle();
    EXPECT_TRUE(probe().outbox().ops.empty());
    EXPECT_EQ(withoutSeq(settings()), withoutSeq(before));

    // A beat that tells something new is written with the outbox, as every other op.
    net->answer("/api/watch/beat", {.hold = true});
    watch->setOn(false);
    rt.runUntilIdle();
    EXPECT_TRUE(settings().contains("watch.outbox"));
    EXPECT_EQ(beatNames(), "on,on,off,off");
}

TEST_F(AlertWatchTest, TheOwnersBackstopSwitch) {
    started(true);
    rt.advance(AlertWatch::beatSpacing);
    watch->setSendsWhenSilenced(false);
    rt.runUntilIdle();
    EXPECT_EQ(logged("backstop off, switched by the owner"), 1u);
    EXPECT_FALSE(probe().heartbeatRunning());
    EXPECT_FALSE(defaults->boolForKey("watch.backstop"));
    EXPECT_EQ(beatNames(), "on,backstop-off,backstop-off");
    // While off, an unlock is not watched.
    watch->watchUnlock(unlock());
    EXPECT_TRUE(probe().watched().empty());
    watch->setSendsWhenSilenced(true);
    rt.advance(AlertWatch::beatSpacing);
    EXPECT_EQ(logged("backstop on, switched by the owner"), 1u);
    EXPECT_TRUE(probe().heartbeatRunning());
    EXPECT_EQ(beatNames(), "on,backstop-off,backstop-off,on");
}

TEST_F(AlertWatchTest, TheServicesBackstopSwitchClearsThePendingReset) {
    started(true);
    net->answer("/api/watch/beat", Answer{.hold = true});
    AlertWatchReset reset{"login-item", UUID::random()};
    defaults->setData("watch.reset", platform::dataFrom(platform::dump(reset.toJson())));
    backstop = false;
    watch->applyBackstop(true);
    rt.runUntilIdle();
    EXPECT_EQ(logged("backstop off, switched by the service"), 1u);
    EXPECT_FALSE(probe().storedReset());
    auto beats = sentTo("beat");
    ASSERT_FALSE(beats.empty());
    EXPECT_EQ(body(beats.back()).find("reset"), std::string::npos);
    // Another feature changed: nothing happens.
    watch->applyBackstop(true);
    EXPECT_EQ(logged("switched by"), 1u);
}

TEST_F(AlertWatchTest, SignOutSendsOneLastBeatAndForgetsEverything) {
    started(true);
    net->answer("/api/watch/pending", Answer{.hold = true});
    watch->watchUnlock(unlock());
    rt.runUntilIdle();
    watch->signingOut("tok");
    signedIn = false;
    token.reset();
    rt.runUntilIdle();
    auto beats = sentTo("beat");
    ASSERT_EQ(beats.size(), 3u);  // the on-beat, then the signed-out beat on both channels
    EXPECT_NE(body(beats[1]).find(R"("reason":"signed-out")"), std::string::npos);
    EXPECT_NE(beats[1].taskDescription->find("|1|"), std::string::npos);
    EXPECT_TRUE(probe().outbox().ops.empty());
    EXPECT_TRUE(probe().watched().empty());
    EXPECT_FALSE(defaults->boolForKey("watch.toldOn"));
    // The held pending upload was cancelled; both signed-out answers are only logged.
    EXPECT_EQ(logged("answer: signed-out"), 1u);
    EXPECT_EQ(logged("answer: earlier"), 2u);
    // Not told on any more: a second sign-out sends nothing.
    watch->signingOut("tok");
    rt.runUntilIdle();
    EXPECT_EQ(sentTo("beat").size(), 3u);
}

TEST_F(AlertWatchTest, AccountDeletionPutsTheSwitchesBack) {
    started(true);
    watch->setIncludesFirstPhoto(true);
    watch->setSendsWhenSilenced(false);
    rt.runUntilIdle();
    const auto lines = logged("switched by");
    signedIn = false;
    token.reset();
    watch->accountDeleted();
    rt.runUntilIdle();
    EXPECT_FALSE(watch->includesFirstPhoto.get());
    EXPECT_TRUE(watch->sendsWhenSilenced.get());
    EXPECT_TRUE(defaults->boolForKey("watch.backstop"));
    EXPECT_FALSE(defaults->boolForKey("watch.photo"));
    EXPECT_FALSE(watch->lastCheckIn.get());
    EXPECT_EQ(logged("switched by"), lines);
    EXPECT_TRUE(probe().heartbeatRunning());
    const auto beats = sentTo("beat").size();
    rt.advance(400);
    EXPECT_EQ(sentTo("beat").size(), beats);  // ticks queue nothing while signed out
}

TEST_F(AlertWatchTest, QuittingSendsTheQuitBeatAtOnceAndWaitsForIt) {
    started(true);
    net->answer("/api/watch/beat", Answer{.status = 200, .delay = 0.3});
    app.post(platform::application_notice::willTerminate);
    auto waited = runTask([w = watch]() -> platform::Async<bool> {
        auto waiting = w->waitForOutbox(5.0);
        co_await waiting;
        co_return true;
    });
    EXPECT_EQ(beatNames(), "on,quit,quit");
    EXPECT_TRUE(probe().outbox().ops.empty());
    EXPECT_TRUE(waited);
}

TEST_F(AlertWatchTest, HurryWaitsForAnUnlocksWaitingOpThenHandsItOver) {
    started(true);
    net->answer("/api/watch/pending", Answer{.hold = true});
    watch->watchUnlock(unlock());
    rt.runUntilIdle();
    // The pending is on its way; the extend waits behind it until the hurry hands it over.
    watch->extend(kEvent);
    rt.runUntilIdle();
    EXPECT_TRUE(sentTo("extend").empty());
    const double before = platform::clockSeconds(platform::ClockKind::uptime);
    runTask([w = watch]() -> platform::Async<void> { return w->hurry(2.0); });
    const double took = platform::clockSeconds(platform::ClockKind::uptime) - before;
    EXPECT_GE(took, 1.9);
    EXPECT_LE(took, 2.1);
    EXPECT_EQ(sentTo("extend").size(), 2u);
    // No beat on its way: waitForOutbox returns at once.
    const double again = platform::clockSeconds(platform::ClockKind::uptime);
    runTask([w = watch]() -> platform::Async<void> { return w->waitForOutbox(5.0); });
    EXPECT_LT(platform::clockSeconds(platform::ClockKind::uptime) - again, 0.1);
}

TEST_F(AlertWatchTest, AnUnreadableOutboxIsKeptAsideAndTheWatchStartsEmpty) {
    defaults->setData("watch.outbox", platform::dataFrom(R"({"ops":[{"route":"ping"}]})"));
    defaults->setData("watch.events", platform::dataFrom("not json"));
    make();
    EXPECT_TRUE(probe().outbox().ops.empty());
    EXPECT_TRUE(probe().watched().empty());
    EXPECT_EQ(platform::stringFrom(*defaults->dataForKey("watch.outbox.unreadable")), R"({"ops":[{"route":"ping"}]})");
    EXPECT_EQ(platform::stringFrom(*defaults->dataForKey("watch.events.unreadable")), "not json");
    EXPECT_EQ(logged("kept aside"), 2u);
}

TEST_F(AlertWatchTest, AnInertWatchDoesNothing) {
    auto c = parts();
    c.inert = true;
    defaults->setData("watch.outbox", platform::dataFrom(R"({"ops":[]})"));
    watch = AlertWatch::make(c);
    watch->startWatch(true);
    watch->setOn(true);
    rt.advance(400);
    EXPECT_TRUE(net->sent().empty());
    EXPECT_FALSE(probe().mayCheckIn());
    EXPECT_FALSE(std::filesystem::exists(dir / "outbox"));
    EXPECT_EQ(power.registrations, 0);
}

}  // namespace
}  // namespace vestagon
