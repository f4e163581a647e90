// The e-mail alert sender on the live background session against the loopback web service: what arrives
// is what was written, answers reach the store, and an upload under way when the sender goes is found by
// the next one and reported once.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Kestrane/alerts/AlertBody.h"
#include "Kestrane/alerts/AlertSender.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/VirtualRuntime.h"
#include "tests/support/FakeVaultAccount.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/JpegFixtures.h"
#include "tests/support/ScopedUserFolders.h"

namespace vestagon {
namespace {

using platform::UUID;
using testsupport::FakeWebService;
using Results = std::vector<std::pair<UUID, AlertSenderResult>>;

class AlertSenderLiveTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;
    testsupport::ScopedUserFolders folders;
    FakeWebService service;
    platform::ScopedLogCapture log;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(folders.root() / "defaults.json");
    std::shared_ptr<testsupport::FakeVaultAccount> account = std::make_shared<testsupport::FakeVaultAccount>();
    Results results;

    void SetUp() override {
        ASSERT_TRUE(service.start());
        service.addSession("tok");
        service.addStandardRoutes();
        account->signIn("tok", "owner@example.com");
        defaults->setBool("alerts.on", true);
        platform::URLSession::setTokenProvider([] { return std::optional<std::string>("tok"); });
    }
    void TearDown() override { platform::URLSession::setTokenProvider(nullptr); }

    /// A sender; `settle`: its first turns run (and wait for transfers under way).
    std::shared_ptr<AlertSender> make(bool settle = true) {
        AlertSender::Parts c;
        c.account = account;
        c.serviceURL = platform::URL::parse(service.baseURL());
        c.defaults = defaults;
        c.deviceName = [] { return std::string("Mac"); };
        c.timeZone = [] { return std::string("Europe/Berlin"); };
        auto sender = AlertSender::make(std::move(c));
        sender->onResult = [this](const UUID& id, AlertSenderResult r) { results.emplace_back(id, r); };
        if (settle) rt.runUntilIdle();
        return sender;
    }
    static AlertFacts facts(const UUID& id) {
        AlertFacts f;
        f.eventID = id;
        f.unlockAt = platform::Date::fromSince1970(1740821405);
        f.kind = "watched-file";
        f.targetName = "Report.pdf";
        f.photos = {testsupport::solidJpeg(90, 64, 48), testsupport::solidJpeg(180, 48, 64)};
        return f;
    }
    std::vector<std::filesystem::path> bodies() const {
        std::vector<std::filesystem::path> out;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(alertOutboxFolder(), error)) out.push_back(e.path());
        return out;
    }
};

TEST_F(AlertSenderLiveTest, WhatArrivesIsTheBodyFileAsWritten) {
    auto sender = make();
    const UUID id = UUID::random();
    service.script("POST", "/api/alert", {.delaySeconds = 0.5});
    ASSERT_TRUE(sender->send(facts(id)));
    ASSERT_EQ(bodies().size(), 1u);
    const auto written = platform::readFile(bodies()[0]).data.value();
    const auto boundary = readBoundary(bodies()[0]).value();
    rt.runUntilIdle();

    auto received = service.requests("/api/alert");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].bearerToken(), "tok");
    EXPECT_EQ(received[0].header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(received[0].header("X-Vestagon-Alert"), id.uuidString());
    EXPECT_EQ(received[0].body, platform::stringFrom(written));
    EXPECT_EQ(results, (Results{{id, AlertSenderResult::delivered}}));
    EXPECT_TRUE(bodies().empty());

    // A body the service refuses as too large is rejected, not tried again by the sender.
    service.script("POST", "/api/alert", {.status = 413});
    ASSERT_TRUE(sender->send(facts(id)));
    rt.runUntilIdle();
    EXPECT_EQ(results.back(), (std::pair{id, AlertSenderResult::rejected}));
    EXPECT_EQ(service.requests("/api/alert").size(), 2u);
}

// A batch is written off the main actor; an alert the store no longer waits for by the time its body is ready
// is not started, and its body is not left behind.
TEST_F(AlertSenderLiveTest, ABatchGoesOutSaveAnAlertNoLongerWantedWhoseBodyGoesToo) {
    auto sender = make();
    const std::vector<UUID> ids{UUID::random(), UUID::random(), UUID::random()};
    sender->stillQueued = [&](const UUID& id) { return id != ids[1]; };
    std::vector<AlertFacts> batch;
    for (const auto& id : ids) batch.push_back(facts(id));
    auto sending = platform::spawn(
        [sender, batch]() -> platform::Async<std::vector<UUID>> { co_return co_await sender->sendBatch(batch); });
    rt.runUntilIdle();

    ASSERT_TRUE(sending.isFinished());
    EXPECT_EQ(sending.peek(), (std::vector<UUID>{ids[0], ids[2]}));
    std::set<std::string> received;
    for (const auto& request : service.requests("/api/alert")) received.insert(*request.header("X-Vestagon-Alert"));
    EXPECT_EQ(received, (std::set<std::string>{ids[0].uuidString(), ids[2].uuidString()}));
    std::sort(results.begin(), results.end());
    Results delivered{{ids[0], AlertSenderResult::delivered}, {ids[2], AlertSenderResult::delivered}};
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(results, delivered);
    EXPECT_TRUE(bodies().empty());
}

TEST_F(AlertSenderLiveTest, AnUploadUnderWayWhenTheSenderGoesIsFoundAgainAndReportedOnce) {
    const UUID id = UUID::random();
    // Both the first upload and the one carried on after the relaunch wait a little for their answer.
    service.script("POST", "/api/alert", {.delaySeconds = 2, .times = 2});
    {
        auto sender = make();
        ASSERT_TRUE(sender->send(facts(id)));
        // The upload goes out at the loop's next turn; the program stops with it under way.
        std::thread stopping([&] {
            EXPECT_TRUE(service.waitForRequests("/api/alert", 1));
            rt.virtualLoop().post([&sender] { sender.reset(); });
        });
        rt.runUntilIdle();
        stopping.join();
    }
    rt.runUntilIdle();
    EXPECT_TRUE(results.empty());

    auto sender = make(false);
    EXPECT_TRUE(sender->started().empty());
    auto listing = platform::spawn(
        [sender]() -> platform::Async<std::set<UUID>> { co_return co_await sender->uploadsOnTheirWay(); });
    rt.runUntilIdle();
    ASSERT_TRUE(listing.isFinished());
    EXPECT_EQ(listing.peek(), std::set<UUID>{id});

    rt.runUntilIdle();
    EXPECT_EQ(results, (Results{{id, AlertSenderResult::delivered}}));
    EXPECT_EQ(service.requests("/api/alert").size(), 2u);  // carried on by the new session
    EXPECT_TRUE(bodies().empty());
}

// A redirect to another host is no delivery: the alert waits for the store's retry, and only the origin's
// own 200 delivers it.
TEST_F(AlertSenderLiveTest, ARedirectElsewhereLeavesTheAlertToBeSentAgainUntilTheOriginTakesIt) {
    std::atomic<int> elsewhere{0};
    httplib::Server other;
    other.set_pre_routing_handler([&](const httplib::Request&, httplib::Response& res) {
        ++elsewhere;
        res.set_content("{}", "application/json");
        return httplib::Server::HandlerResponse::Handled;
    });
    const int otherPort = other.bind_to_any_port("127.0.0.1");
    ASSERT_GT(otherPort, 0);
    std::thread serving([&] { other.listen_after_bind(); });
    const std::string location = "http://127.0.0.1:" + std::to_string(otherPort) + "/api/alert";

    auto sender = make();
    const UUID id = UUID::random();
    // A service error goes the same way, and each failure is logged as one.
    for (int status : {302, 307, 500}) {
        auto errors = [&] {
            const auto records = log.records();
            return std::count_if(records.begin(), records.end(), [](const auto& r) {
                return r.level == platform::LogLevel::error && r.message.rfind("alert upload: ", 0) == 0;
            });
        };
        const auto before = errors();
        service.script("POST", "/api/alert", {.status = status, .headers = {{"Location", location}}});
        ASSERT_TRUE(sender->send(facts(id)));
        rt.runUntilIdle();
        EXPECT_EQ(results.back(), (std::pair{id, AlertSenderResult::retryLater})) << status;
        // An answer that is not a 200, or no answer at all when the service cuts the body short.
        EXPECT_EQ(errors(), before + 1) << status;
    }
    // The next attempt reaches the origin, which answers itself.
    ASSERT_TRUE(sender->send(facts(id)));
    rt.runUntilIdle();
    EXPECT_EQ(results.back(), (std::pair{id, AlertSenderResult::delivered}));
    EXPECT_EQ(service.requests("/api/alert").size(), 4u);
    EXPECT_EQ(elsewhere.load(), 0) << "the alert went to the other host";
    EXPECT_TRUE(bodies().empty());
    other.stop();
    serving.join();
}

}  // namespace
}  // namespace vestagon
