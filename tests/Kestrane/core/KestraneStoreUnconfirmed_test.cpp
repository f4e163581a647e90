// What an unlock nobody confirmed tells the rest of the system: the hook the alarm listens on, and what the
// check-in service hears from the report, by the state of the unlock's e-mail alert.
#include <gtest/gtest.h>

#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using platform::UUID;

class StoreUnconfirmedTest : public testsupport::StoreTestBed {
protected:
    std::vector<UnlockEvent> heard;

    void armWithHook() {
        armedStore();
        store->unconfirmedUnlock = [this](const UnlockEvent& e) { heard.push_back(e); };
    }
};

TEST_F(StoreUnconfirmedTest, TheHookHearsOfAnUnlockEndedWithoutProof) {
    armWithHook();
    UUID id = unlockInHand();
    EXPECT_TRUE(heard.empty());
    store->endCurrentUnlock();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].id, id);
    EXPECT_TRUE(heard[0].resolved) << "told after the report";

    // A newer unlock ends the one in hand the same way.
    rt.advance(5);
    UUID second = unlockInHand();
    rt.advance(5);
    unlockInHand();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].id, second);
}

TEST_F(StoreUnconfirmedTest, TheHookHearsWhenTheAlertWaitRunsOut) {
    armWithHook();
    UUID id = unlockInHand();
    rt.advance(29);
    EXPECT_TRUE(heard.empty());
    rt.advance(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].id, id);
    EXPECT_TRUE(heard[0].resolved);
    EXPECT_EQ(store->unlockInHand(), id) << "still in hand";

    // Ended later, still unproved: the alarm hears of it once more.
    store->endCurrentUnlock();
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(StoreUnconfirmedTest, TheHookStaysSilentForAProofAndForAQuit) {
    armWithHook();
    UUID proved = unlockInHand();
    testsupport::writable(store->historyUnlocked) = true;
    ASSERT_TRUE(store->markWasMe(proved));
    rt.advance(60);
    EXPECT_TRUE(heard.empty()) << "a confirmed unlock has no alert wait left";

    rt.advance(5);
    UUID quitting = unlockInHand();
    std::size_t notices = notifier->notices.size();
    auto quit = startQuit();
    rt.advance(12);
    ASSERT_TRUE(quit.isFinished());
    EXPECT_TRUE(store->event(quitting)->resolved) << "reported for the quit";
    EXPECT_EQ(notifier->notices.size(), notices + 1) << "its notice is posted";
    EXPECT_TRUE(heard.empty()) << "no alarm while the program quits";
    rt.advance(60);
    EXPECT_TRUE(heard.empty());
}

TEST_F(StoreUnconfirmedTest, TheReportTellsTheCheckInServiceByAlertState) {
    using A = UnlockEvent::AlertState;
    struct Case {
        const char* name;
        A before;
        bool canSend, willSend, startsUploads;
        A after;
        std::size_t handed, extends, releases, retries;  // retries: alerts sent again within 30 s
    };
    const Case cases[] = {
        {"handed over", A::none, true, true, true, A::queued, 1, 1, 0, 0},
        {"owed: the upload didn't start", A::none, true, true, false, A::queued, 1, 0, 0, 1},
        {"alerts off for good", A::none, false, false, true, A::none, 0, 0, 1, 0},
        {"already sent", A::sent, true, true, true, A::sent, 0, 0, 1, 0},
        {"already rejected", A::rejected, true, true, true, A::rejected, 0, 0, 0, 0},
        {"queued, can't send now", A::queued, false, true, true, A::queued, 0, 0, 0, 0},
    };
    armedStore();
    for (const auto& c : cases) {
        alerts->canSend = alerts->willSend = alerts->startsUploads = true;
        rt.advance(60);
        UUID id = unlockInHand();
        testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& l) { l[0].alert = c.before; });
        alerts->canSend = c.canSend;
        alerts->willSend = c.willSend;
        alerts->startsUploads = c.startsUploads;
        std::size_t extendsBefore = alertWatch->count("extend " + id.uuidString());
        store->endCurrentUnlock();
        EXPECT_TRUE(store->event(id)->resolved) << c.name;
        EXPECT_EQ(store->event(id)->alert, c.after) << c.name;
        EXPECT_EQ(stateFile()["events"][0]["alert"], std::string(text(c.after))) << c.name;
        EXPECT_EQ(alerts->sentFor(id), c.handed) << c.name;
        EXPECT_EQ(alertWatch->count("extend " + id.uuidString()) - extendsBefore, c.extends) << c.name;
        EXPECT_EQ(alertWatch->count("release " + id.uuidString()), c.releases) << c.name;
        alerts->startsUploads = true;
        rt.advance(30);
        EXPECT_EQ(alerts->sentFor(id), c.handed + c.retries) << c.name;
    }
}

}  // namespace
}  // namespace vestagon
