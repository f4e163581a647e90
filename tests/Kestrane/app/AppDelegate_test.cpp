#include "Kestrane/app/AppDelegate.h"

#include <gtest/gtest.h>

#include "platform/system/SessionNotices.h"
#include "tests/support/StoreTestBed.h"

using vestagon::AppDelegate;
using Reply = AppDelegate::TerminateReply;

namespace {

class AppDelegateTest : public testsupport::StoreTestBed {
protected:
    int quitChecks = 0;
    int modalEnds = 0;
    int terminations = 0;
    std::optional<double> outboxWaited;

    AppDelegate delegate() {
        return AppDelegate(store, {
                                      .openQuitCheck = [this] { ++quitChecks; },
                                      .endModalWork = [this] { ++modalEnds; },
                                      .waitForOutbox = [this](double seconds) -> platform::Async<void> {
                                          outboxWaited = seconds;
                                          co_await platform::sleepFor(1);
                                      },
                                      .terminate = [this] { ++terminations; },
                                  });
    }
};

TEST_F(AppDelegateTest, DecisionTable) {
    struct Case {
        const char* name;
        bool on, approved, update, system;
        Reply reply;
        int quitChecks, modalEnds;
        bool outbox;
    };
    const Case cases[] = {
        {"guard off", false, false, false, false, Reply::now, 0, 1, false},
        {"guard on, ordinary quit", true, false, false, false, Reply::cancel, 1, 0, false},
        {"guard on, owner approved", true, true, false, false, Reply::now, 0, 1, false},
        {"guard on, update held", true, false, true, false, Reply::later, 0, 1, true},
        {"guard on, the system's quit", true, false, false, true, Reply::later, 0, 1, true},
        {"guard off, the system's quit", false, false, false, true, Reply::now, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quitChecks = modalEnds = terminations = 0;
        outboxWaited.reset();
        freshInstall();  // each case starts from a fresh install
        if (c.on)
            armedStore();
        else
            launchStore();
        testsupport::KestraneStoreProbe{*store}.quitApproved() = c.approved;
        if (c.update) inFlight().updateInstall() = vestagon::UpdateInstall{platform::Date::now(), "none", false, {}};
        auto d = delegate();
        EXPECT_EQ(d.handleQuit(c.system), c.reply);
        EXPECT_EQ(quitChecks, c.quitChecks);
        EXPECT_EQ(modalEnds, c.modalEnds);
        rt.advance(2);
        EXPECT_EQ(outboxWaited.has_value(), c.outbox);
        EXPECT_EQ(terminations, c.reply == Reply::later ? 1 : 0);
        EXPECT_FALSE(d.quitReplyPending());
    }
}

TEST_F(AppDelegateTest, UnlockInHandIsReportedBeforeTheOneReply) {
    armedStore();
    unlockInHand();
    testsupport::KestraneStoreProbe{*store}.quitApproved() = true;
    auto d = delegate();
    EXPECT_EQ(d.handleQuit(false), Reply::later);
    EXPECT_TRUE(d.quitReplyPending());
    rt.advance(AppDelegate::replyFallback + 1);
    EXPECT_EQ(terminations, 1);  // the task or the fallback, never both
    // The unlock in hand was ended and reported, and it stays listed with its photo.
    EXPECT_FALSE(store->hasCurrentUnlock());
    ASSERT_EQ(store->events.get().size(), 1u);
    EXPECT_FALSE(front().photoFiles.empty());
}

TEST_F(AppDelegateTest, FallbackRepliesWhenTheOutboxNeverEmpties) {
    armedStore();
    AppDelegate d(store, {.openQuitCheck = {},
                          .endModalWork = {},
                          .waitForOutbox = [](double) -> platform::Async<void> { co_await platform::sleepFor(3600); },
                          .terminate = [this] { ++terminations; }});
    EXPECT_EQ(d.handleQuit(true), Reply::later);
    rt.advance(AppDelegate::replyFallback - 0.1);
    EXPECT_EQ(terminations, 0);
    rt.advance(0.2);
    EXPECT_EQ(terminations, 1);
    rt.advance(3600);
    EXPECT_EQ(terminations, 1);
}

TEST_F(AppDelegateTest, WillTerminateTellsTheWatchThenWaitsABoundedTimeForItsOutbox) {
    std::vector<std::string> order;
    auto told = platform::runtime().notices().addObserver(platform::application_notice::willTerminate,
                                                          [&](const platform::Notice&) { order.push_back("notice"); });
    AppDelegate d(store, {.waitForOutbox = [&](double seconds) -> platform::Async<void> {
                      outboxWaited = seconds;
                      order.push_back("waiting");
                      co_await platform::sleepFor(2);
                      order.push_back("sent");
                  }});
    auto ending = d.willTerminate();
    EXPECT_EQ(order, std::vector<std::string>{"notice"});  // at once: the quit check-in is queued first
    rt.advance(1.9);
    EXPECT_FALSE(ending.isFinished());
    rt.advance(0.2);
    EXPECT_TRUE(ending.isFinished());
    EXPECT_EQ(order, (std::vector<std::string>{"notice", "waiting", "sent"}));
    EXPECT_EQ(outboxWaited, AppDelegate::outboxWait);

    // A wait that does not end by itself is cut off; without a check-in watch nothing is waited for.
    AppDelegate stuck(store,
                      {.waitForOutbox = [](double) -> platform::Async<void> { co_await platform::sleepFor(3600); }});
    auto cutOff = stuck.willTerminate();
    rt.advance(AppDelegate::replyFallback - 0.1);
    EXPECT_FALSE(cutOff.isFinished());
    rt.advance(0.2);
    EXPECT_TRUE(cutOff.isFinished());
    auto quick = AppDelegate(store, {}).willTerminate();
    rt.runUntilIdle();
    EXPECT_TRUE(quick.isFinished());
}

}  // namespace
