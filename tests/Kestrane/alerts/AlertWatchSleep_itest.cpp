// The check-in watch holding a system sleep through logind's delay lock: python3-dbusmock's logind on a
// private system bus announces the sleep while the loopback service holds the answer to the asleep beat;
// the lock goes when the answer comes, or at the hold's cap (made short here) when it does not.
#include "Kestrane/alerts/AlertWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "tests/support/AlertWatchProbe.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/LogindMock.h"
#include "tests/support/MockServiceTest.h"
#include "tests/support/ScopedUserFolders.h"

namespace vestagon {
namespace {

using testsupport::FakeWebService;

class AlertWatchSleepLiveTest : public testsupport::MockServiceTest {
protected:
    testsupport::ScopedUserFolders folders;
    FakeWebService service;
    platform::NoticeCenter workspace;
    platform::NoticeCenter app;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(folders.root() / "defaults.json");
    std::unique_ptr<testsupport::LogindMock> logind;

    void SetUp() override {
        ASSERT_TRUE(service.start());
        service.addSession("tok");
        service.addStandardRoutes();
        defaults->setBool("watch.seen", true);
        startMock("logind", "org.freedesktop.login1");
        logind = std::make_unique<testsupport::LogindMock>(bus->address());
        platform::URLSession::setTokenProvider([] { return std::optional<std::string>("tok"); });
    }
    void TearDown() override {
        platform::URLSession::setTokenProvider(nullptr);
        service.stop();
        logind.reset();
        MockServiceTest::TearDown();
    }

    /// A watch on the live sessions and logind's sleep messages, turned on and told on by the service.
    std::shared_ptr<AlertWatch> startedWatch(double cap) {
        AlertWatch::Parts c;
        c.account = {[] { return true; }, [] { return std::optional<std::string>("tok"); }, [] { return false; }};
        c.serviceURL = platform::URL::parse(service.baseURL());
        c.defaults = defaults;
        c.sessionIdentifier = "vestagon.watch";
        c.deviceId = [] { return std::string("d0d0d0d0-0000-4000-8000-000000000001"); };
        c.deviceName = [] { return std::string("Mac"); };
        c.timeZone = [] { return std::string("Europe/Berlin"); };
        c.folder = folders.applicationSupportFolder() / "outbox";
        c.workspace = &workspace;
        c.appCenter = &app;
        c.sleepHoldSeconds = cap;
        auto watch = AlertWatch::make(std::move(c));
        watch->startWatch(true);
        EXPECT_TRUE(testsupport::waitUntil([&] { return logind->inhibitors().size() == 1; }));
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return !service.requests("/api/watch/beat").empty() &&
                   testsupport::AlertWatchProbe{*watch}.outbox().ops.empty();
        })) << "the on-beat answered";
        return watch;
    }

    /// Announces the sleep and answers the seconds until the delay lock is gone (none within `limit`).
    std::optional<double> sleepHeldFor(double limit) {
        EXPECT_EQ(logind->emitSignal("PrepareForSleep", true), "");
        auto start = std::chrono::steady_clock::now();
        if (!testsupport::waitUntil([&] { return logind->inhibitors().empty(); }, limit)) return std::nullopt;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_F(AlertWatchSleepLiveTest, TheSleepWaitsForTheAsleepBeatsAnswer) {
    auto watch = startedWatch(5.0);
    // The asleep beat goes on both channels; both copies wait for their answer.
    service.script("POST", "/api/watch/beat", {.delaySeconds = 1.0, .times = 0});
    auto held = sleepHeldFor(8);
    ASSERT_TRUE(held) << "the lock was never let go";
    EXPECT_GE(*held, 0.9);
    EXPECT_LT(*held, 4.5) << "let go by the answer, not the cap";
    auto beats = service.requests("/api/watch/beat");
    ASSERT_GE(beats.size(), 2u);
    EXPECT_NE(beats.back().body.find(R"("sleeping":true)"), std::string::npos) << beats.back().body;
}

TEST_F(AlertWatchSleepLiveTest, ABeatNotAnsweredInTimeHoldsTheSleepOnlyToTheCap) {
    auto watch = startedWatch(1.0);
    service.script("POST", "/api/watch/beat", {.delaySeconds = 30, .times = 0});
    auto held = sleepHeldFor(8);
    ASSERT_TRUE(held) << "the lock was never let go";
    EXPECT_GE(*held, 0.9);
    EXPECT_LT(*held, 4.0);
    EXPECT_GE(service.requests("/api/watch/beat").size(), 2u);
}

}  // namespace
}  // namespace vestagon
