// The store's launch: what state.json brings back, what a stop in mid-unlock left open, and one unlock from
// signal to a delivered alert that a relaunched store still shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "platform/foundation/ISO8601.h"

#include "Kestrane/core/AlertHandOff.h"
#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using platform::Date;
using platform::UUID;

class StoreLaunchTest : public testsupport::StoreTestBed {
protected:
    void writeState(const std::string& text) { ASSERT_TRUE(platform::writeFileAtomically(dir / "state.json", text)); }
    void copyFixture(const std::string& name) {
        std::ifstream in(std::string(VESTAGON_SOURCE_DIR) + "/tests/Kestrane/core/fixtures/" + name);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        writeState(text);
    }
    /// A state.json of `count` unresolved unlocks a minute old or older, listed out of date order (every
    /// tenth with two wrong PINs); their ids newest first.
    std::vector<UUID> writeLeftovers(int count) {
        const Date now = Date::now();
        std::vector<std::pair<int, UUID>> byAge;
        platform::Json events = platform::Json::array();
        for (int i = 0; i < count; ++i) {
            UUID id = UUID::random();
            int age = 60 + (i * 7919) % count;  // 7919 is prime: every age once
            byAge.emplace_back(age, id);
            events.push_back({{"id", id.uuidString()},
                              {"date", platform::iso8601(now.adding(-age))},
                              {"photoFiles", platform::Json::array()},
                              {"wrongPINs", i % 10 == 0 ? 2 : 0},
                              {"resolved", false}});
        }
        writeState(platform::dump(platform::Json{{"events", events}}));
        std::sort(byAge.begin(), byAge.end());
        std::vector<UUID> ids;
        for (const auto& [age, id] : byAge) ids.push_back(id);
        return ids;
    }
};

TEST_F(StoreLaunchTest, FromAFixtureStateToADeliveredAlertThatARelaunchStillShows) {
    copyFixture("store-on-with-history.json");
    std::filesystem::create_directories(dir / "photos");
    ASSERT_TRUE(platform::writeFileAtomically(dir / "photos" / "5B1D2C3E-0A4F-4E55-9A66-7B8C9D0E1F20-0.jpg",
                                              testsupport::greyJpeg(0.5)));
    launchStore();
    ASSERT_TRUE(store->armed.get());
    EXPECT_EQ(store->armedBy.get(), ArmSource::owner());
    EXPECT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(store->stateNotice.get(), std::nullopt);
    EXPECT_TRUE(monitor->started);
    EXPECT_EQ(checkInsStarted, true);

    // An unlock, no proof: reported after 30 s.
    scriptBurst({0.6, 0.7}, 1.0);
    monitor->unlock();
    UUID id = front().id;
    rt.advance(31.5);
    ASSERT_TRUE(front().resolved);
    ASSERT_EQ(alerts->sentFor(id), 1u);
    EXPECT_EQ(alerts->sent.back().photos.size(), 2u);
    EXPECT_EQ(front().alert, UnlockEvent::AlertState::queued);

    alerts->answer(id, AlertSenderResult::delivered);
    EXPECT_EQ(front().alert, UnlockEvent::AlertState::sent);

    // A new store over the same folder.
    store.reset();
    auto relaunched = Store::make(storeParts());
    relaunched->launch();
    rt.runUntilIdle();
    ASSERT_EQ(relaunched->events.get().size(), 2u);
    const UnlockEvent& again = relaunched->events.get().front();
    EXPECT_EQ(again.id, id);
    EXPECT_EQ(again.alert, UnlockEvent::AlertState::sent);
    EXPECT_TRUE(again.resolved);
    ASSERT_EQ(again.photoFiles.size(), 2u);
    for (const auto& name : again.photoFiles) EXPECT_TRUE(photoExists(name)) << name;
    EXPECT_EQ(alerts->sentFor(id), 1u) << "a sent alert is not sent again at launch";
    testsupport::KestraneStoreProbe{*relaunched}.observers().clear();
}

TEST_F(StoreLaunchTest, TheStateNoticeFollowsTheLoad) {
    const std::string notRead =
        "Vestagon couldn't read what it had saved when it opened, so it started off. A copy is kept on this computer.";
    struct Case {
        const char* name;
        std::optional<std::string> state;  // none: no state.json
        bool keptAside;
        std::optional<std::string> notice;
        bool on;
    };
    const Case cases[] = {
        {"first launch", std::nullopt, false, std::nullopt, false},
        {"gone with a copy aside", std::nullopt, true, notRead, false},
        {"not a state", std::string("garbage"), false, notRead, false},
        {"arming time unreadable", std::string(R"({"armedAt":5,"events":[]})"), false, notRead, false},
        {"an unlock unreadable",
         std::string(R"({"armedAt":"2026-01-05T08:00:00Z","events":[{"date":"2026-01-05T08:00:00Z"}]})"), false,
         std::string("Some unlocks in History couldn't be read. A copy is kept on this computer."), true},
        {"another field unreadable", std::string(R"({"armedAt":"2026-01-05T08:00:00Z","events":[],"armedBy":7})"),
         false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        store.reset();
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        if (c.state) writeState(*c.state);
        if (c.keptAside) {
            writeState("{}");
            std::filesystem::rename(dir / "state.json", dir / "state.partial-20260101-000000.json");
        }
        launchStore();
        EXPECT_EQ(store->stateNotice.get(), c.notice) << c.name;
        EXPECT_EQ(store->armed.get(), c.on) << c.name;
        if (c.on) {
            EXPECT_EQ(store->armedBy.get(), ArmSource::owner()) << c.name;
        }
    }
}

TEST_F(StoreLaunchTest, LeftoversFromAStopInMidUnlock) {
    Date now = Date::now();
    auto eventJson = [](const UUID& id, Date date, bool pending, bool withPhoto) {
        platform::Json e = {
            {"id", id.uuidString()},
            {"date", platform::iso8601(date)},
            {"photoFiles", withPhoto ? platform::Json::array({id.uuidString() + "-0.jpg"}) : platform::Json::array()},
            {"resolved", false}};
        if (pending) e["photoPending"] = true;
        return e;
    };
    UUID young = UUID::random(), old = UUID::random(), photographed = UUID::random(), ahead = UUID::random();
    platform::Json state = {{"events", platform::Json::array({eventJson(young, now.adding(-10), true, false),
                                                              eventJson(old, now.adding(-45), false, false),
                                                              eventJson(photographed, now.adding(-100), true, true),
                                                              eventJson(ahead, now.adding(86400), false, false)})}};
    writeState(platform::dump(state));
    launchStore();
    EXPECT_EQ(store->event(young)->photoProblem, UnlockEvent::PhotoProblem::closedEarly);
    EXPECT_FALSE(store->event(young)->photoPending);
    EXPECT_EQ(store->event(photographed)->photoProblem, std::nullopt) << "only unmarked";
    EXPECT_TRUE(store->event(old)->resolved) << "45 s old: reported at once";
    EXPECT_FALSE(store->event(young)->resolved);
    rt.advance(19.9);
    EXPECT_FALSE(store->event(young)->resolved);
    rt.advance(0.2);
    EXPECT_TRUE(store->event(young)->resolved) << "10 s old: reported 20 s after launch";
    EXPECT_EQ(alerts->sent.back().reason, "closed_early");
    rt.advance(10);
    EXPECT_TRUE(store->event(ahead)->resolved) << "dated a day ahead (the clock set back): 30 s at most";
}

TEST_F(StoreLaunchTest, LeftoversReportedAtOnceShareOneUnlockLogSave) {
    writeLeftovers(40);
    launchStore();
    EXPECT_EQ(unlockLog->entries.size(), 40u);
    EXPECT_EQ(unlockLog->saves, 1);
    EXPECT_EQ(alerts->sent.size(), 40u) << "each still alerted";
    EXPECT_EQ(push->notices.size(), 40u);
}

TEST_F(StoreLaunchTest, ManyLeftoversCostOneUnlockLogSavePerBatchAndABoundedNumberOfAlerts) {
    writeLeftovers(1000);
    launchStore();
    EXPECT_EQ(unlockLog->entries.size(), 1000u) << "every leftover is logged";
    EXPECT_LE(unlockLog->saves, 2) << "the reported ones in one save, the rest in another";
    // Each alert handed over is one upload the transfer journal keeps, with its body.
    EXPECT_EQ(alerts->sent.size(), 50u);
    EXPECT_EQ(push->notices.size(), 50u);
    for (const auto& e : store->events.get()) ASSERT_TRUE(e.resolved);
}

TEST_F(StoreLaunchTest, LeftoversBeyondTheNewestFiftyAreRecordedAsNotReported) {
    const auto newestFirst = writeLeftovers(80);
    launchStore();
    std::set<UUID> alerted;
    for (const auto& facts : alerts->sent) alerted.insert(facts.eventID);
    EXPECT_EQ(alerted, std::set<UUID>(newestFirst.begin(), newestFirst.begin() + 50)) << "the newest, by date";

    std::map<UUID, UnlockLogEntry> logged;
    for (const auto& line : unlockLog->entries) logged[line.id] = line;
    auto saved = stateFile();
    for (auto it = newestFirst.begin() + 50; it != newestFirst.end(); ++it) {
        const UnlockEvent& e = *store->event(*it);
        EXPECT_TRUE(e.resolved);
        EXPECT_EQ(e.alert, UnlockEvent::AlertState::none) << "no alert sent or owed";
        ASSERT_EQ(logged.count(*it), 1u);
        EXPECT_EQ(logged[*it].outcome,
                  e.wrongPINs > 0 ? UnlockLogEntry::Outcome::wrongPIN : UnlockLogEntry::Outcome::unconfirmed);
        EXPECT_EQ(logged[*it].wrongTries, e.wrongPINs);
    }
    ASSERT_EQ(saved["events"].size(), 80u);
    for (const auto& e : saved["events"]) EXPECT_EQ(e.value("resolved", false), true) << e.dump();

    // A later launch finds nothing left to report.
    store.reset();
    unlockLog->entries.clear();
    push->notices.clear();
    launchStore();
    EXPECT_TRUE(unlockLog->entries.empty());
    EXPECT_TRUE(push->notices.empty());
}

TEST_F(StoreLaunchTest, ALongQueueOfAlertsGoesNewestFirstInBoundedBatchesEachOnce) {
    // Queued alerts listed out of date order, as a long spell without the service leaves them.
    constexpr int queued = 1'000;
    const Date now = Date::now();
    std::vector<std::pair<int, UUID>> byAge;
    platform::Json events = platform::Json::array();
    for (int i = 0; i < queued; ++i) {
        const UUID id = UUID::random();
        const int age = 3'600 + (i * 7919) % queued;  // 7919 is prime: every age once
        byAge.emplace_back(age, id);
        events.push_back({{"id", id.uuidString()},
                          {"date", platform::iso8601(now.adding(-age))},
                          {"photoFiles", platform::Json::array()},
                          {"alert", "queued"},
                          {"resolved", true}});
    }
    std::sort(byAge.begin(), byAge.end());
    writeState(platform::dump(platform::Json{{"events", events}}));
    launchStore();

    // No more are handed over than may travel at once, in batches; each result lets the next go.
    std::size_t answered = 0;
    auto answerAll = [&](AlertSenderResult result) {
        while (answered < alerts->sent.size()) {
            EXPECT_LE(alerts->sent.size() - answered, AlertHandOff::mostTravelling);
            for (const std::size_t upTo = alerts->sent.size(); answered < upTo; ++answered)
                alerts->answer(alerts->sent[answered].eventID, result);
            rt.runUntilIdle();
        }
        for (std::size_t size : alerts->batches) EXPECT_LE(size, AlertHandOff::batchSize);
    };
    answerAll(AlertSenderResult::retryLater);
    ASSERT_EQ(alerts->sent.size(), static_cast<std::size_t>(queued));
    for (std::size_t i = 0; i < alerts->sent.size(); ++i)
        ASSERT_EQ(alerts->sent[i].eventID, byAge[i].second) << "newest first: " << i;

    // Their retries, all due at once, go the same road.
    rt.advance(30);
    answerAll(AlertSenderResult::delivered);
    ASSERT_EQ(alerts->sent.size(), static_cast<std::size_t>(2 * queued));
    for (const auto& [age, id] : byAge) EXPECT_EQ(alerts->sentFor(id), 2u);
    for (const auto& e : store->events.get()) EXPECT_EQ(e.alert, UnlockEvent::AlertState::sent);
}

TEST_F(StoreLaunchTest, QueuedAlertsWaitForAlertsThatCanBeSent) {
    UUID id = UUID::random(), cameraOffID = UUID::random();
    platform::Json cameraOff = {
        {"id", cameraOffID.uuidString()}, {"at", platform::iso8601(Date::now())}, {"alert", "queued"}};
    platform::Json state = {{"events", platform::Json::array({{{"id", id.uuidString()},
                                                               {"date", platform::iso8601(Date::now().adding(-100))},
                                                               {"photoFiles", platform::Json::array()},
                                                               {"alert", "queued"},
                                                               {"resolved", true}}})},
                            {"cameraOff", cameraOff}};
    writeState(platform::dump(state));
    alerts->canSend = false;
    cameraOK = false;  // still off, so the camera-off record stays
    launchStore();
    EXPECT_TRUE(alerts->sent.empty());
    alerts->canSend = true;
    appNotices.post(platform::application_notice::didBecomeActive);
    rt.runUntilIdle();
    ASSERT_EQ(alerts->sent.size(), 2u);
    EXPECT_EQ(alerts->sentFor(id), 1u);
    // The camera-off alert, which tells of now, goes ahead of the queue.
    EXPECT_EQ(alerts->sent.front().kind, "CAMERA_OFF");
    EXPECT_EQ(alerts->sent.front().eventID, cameraOffID) << "the saved record, not a new one";

    // A queued camera-off alert alone starts the re-send; one still on its way is not sent twice.
    store.reset();
    alerts->sent.clear();
    writeState(platform::dump(platform::Json{{"events", platform::Json::array()}, {"cameraOff", cameraOff}}));
    launchStore();
    ASSERT_EQ(alerts->sent.size(), 1u);
    EXPECT_EQ(alerts->sent[0].eventID, cameraOffID);
    EXPECT_EQ(alerts->sent[0].reason, "camera_denied");
    alerts->onTheirWay = {cameraOffID};
    for (int i = 0; i < 2; ++i) {
        appNotices.post(platform::application_notice::didBecomeActive);
        workspaceNotices.post(platform::workspace_notice::didWake);
        rt.runUntilIdle();
    }
    EXPECT_EQ(alerts->sent.size(), 1u);
    ASSERT_TRUE(inFlight().cameraOff());
    EXPECT_EQ(inFlight().cameraOff()->id, cameraOffID);
}

}  // namespace
}  // namespace vestagon
