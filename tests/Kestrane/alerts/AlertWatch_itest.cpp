// The check-in watch on live URL sessions against the loopback web service: what goes over the wire,
// an upload under way when the watch goes, found again by the next watch's recovery, and the quit
// check-in still on its way when the program's runtime ends before the watch does.
#include "Kestrane/alerts/AlertWatch.h"
#include "platform/media/PhotoScaling.h"
#include "tests/support/JpegFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/foundation/Logger.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/system/SessionNotices.h"
#include "tests/support/AlertWatchProbe.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/ScopedUserFolders.h"

namespace vestagon {
namespace {

using testsupport::AlertWatchProbe;
using testsupport::FakeWebService;

const platform::UUID kEvent = *platform::UUID::parse("E0E0E0E0-0000-4000-8000-000000000002");
const std::string kDevice = "d0d0d0d0-0000-4000-8000-000000000001";

/// The service, the folders and the watch's parts; the runtime is the test's.
class LiveWatchBed : public ::testing::Test {
protected:
    testsupport::ScopedUserFolders folders;
    FakeWebService service;
    platform::NoticeCenter workspace;
    platform::NoticeCenter app;
    platform::ScopedLogCapture log;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(folders.root() / "defaults.json");

    void SetUp() override {
        ASSERT_TRUE(service.start());
        service.addSession("tok");
        service.addStandardRoutes();
        defaults->setBool("watch.seen", true);
        platform::URLSession::setTokenProvider([] { return std::optional<std::string>("tok"); });
    }
    void TearDown() override { platform::URLSession::setTokenProvider(nullptr); }

    std::shared_ptr<AlertWatch> make() {
        AlertWatch::Parts c;
        c.account = {[] { return true; }, [] { return std::optional<std::string>("tok"); }, [] { return false; }};
        c.serviceURL = platform::URL::parse(service.baseURL());
        c.defaults = defaults;
        c.sessionIdentifier = "vestagon.watch";
        c.deviceId = [] { return kDevice; };
        c.deviceName = [] { return std::string("Mac"); };
        c.timeZone = [] { return std::string("Europe/Berlin"); };
        c.emailAlerts = [] { return true; };
        c.folder = folders.applicationSupportFolder() / "outbox";
        c.workspace = &workspace;
        c.appCenter = &app;
        c.watchesSystemPower = false;
        return AlertWatch::make(std::move(c));
    }
    std::size_t logged(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& m : log.messages("watch")) n += m.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

/// The runtime is made before the rest of the bed and goes after it.
struct VirtualRuntimeFirst {
    platform::VirtualRuntime rt;
};

class AlertWatchLiveTest : public VirtualRuntimeFirst, public LiveWatchBed {};

/// Each test makes and ends its runtimes itself.
class AlertWatchEndTest : public LiveWatchBed {};

TEST_F(AlertWatchLiveTest, EveryRouteGoesOverTheWireAsWritten) {
    auto watch = make();
    watch->setIncludesFirstPhoto(true);
    watch->startWatch(true);
    rt.runUntilIdle();
    auto beats = service.requests("/api/watch/beat");
    ASSERT_EQ(beats.size(), 1u);
    const auto seq = defaults->integerForKey("watch.seq");
    EXPECT_EQ(beats[0].body, R"({"device":"Mac","deviceId":")" + kDevice + R"(","on":true,"platform":"macos","seq":)" +
                                 std::to_string(seq) + R"(,"sleeping":false,"timeZone":"Europe/Berlin"})");
    EXPECT_EQ(beats[0].bearerToken(), "tok");
    EXPECT_EQ(beats[0].mediaType(), "application/json");

    watch->watchUnlock({kEvent, platform::Date::fromSince1970(1772719629), "watched-app", 2, std::nullopt, "Report"});
    watch->sendPhoto(kEvent, testsupport::solidJpeg(200, 64, 48), std::nullopt);
    rt.runUntilIdle();
    auto pending = service.requests("/api/watch/pending");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(
        pending[0].body,
        R"({"at":"2026-03-05T14:07:09Z","device":"Mac","deviceId":")" + kDevice +
            R"(","emailAlerts":true,"eventId":")" + kEvent.lowercased() +
            R"(","kind":"watched-app","platform":"macos","targetName":"Report","timeZone":"Europe/Berlin","wrongPINs":2})");
    auto photos = service.requests("/api/watch/pending-photo");
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].query, "eventId=" + kEvent.lowercased());
    EXPECT_EQ(photos[0].mediaType(), "application/octet-stream");
    EXPECT_EQ(platform::uprightJpegSize(platform::dataFrom(photos[0].body)), (platform::PixelSize{64, 48}));

    watch->cancel(kEvent);
    rt.runUntilIdle();
    auto cancels = service.requests("/api/watch/cancel");
    // It goes on two channels; the background copy, which starts once its journal entry is on disk, is called
    // off when the other copy was answered first.
    ASSERT_GE(cancels.size(), 1u);
    ASSERT_LE(cancels.size(), 2u);
    for (const auto& c : cancels) EXPECT_EQ(c.body, R"({"eventId":")" + kEvent.lowercased() + R"("})");
    EXPECT_TRUE(AlertWatchProbe{*watch}.outbox().ops.empty());
    EXPECT_TRUE(AlertWatchProbe{*watch}.watched().empty());
    // Every body file and the photo are gone with their uploads and ops.
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(folders.applicationSupportFolder() / "outbox"))
        ++left;
    EXPECT_EQ(left, 0u);
}

TEST_F(AlertWatchLiveTest, AnUploadUnderWayWhenTheWatchGoesIsFoundAgainAndAnsweredOnce) {
    service.script("POST", "/api/watch/pending", {.delaySeconds = 30});
    {
        auto watch = make();
        watch->startWatch(true);
        rt.runUntilIdle();
        watch->watchUnlock({kEvent, platform::Date::now(), "unlock", 0, std::nullopt, std::nullopt});
        // The upload goes out at the loop's next turn; the program stops with it under way.
        std::thread stopping([&] {
            EXPECT_TRUE(service.waitForRequests("/api/watch/pending", 1));
            rt.virtualLoop().post([&watch] { watch.reset(); });
        });
        rt.runUntilIdle();
        stopping.join();
    }
    rt.runUntilIdle();

    auto watch = make();
    const auto& outbox = AlertWatchProbe{*watch}.outbox();
    ASSERT_EQ(outbox.ops.size(), 1u);
    EXPECT_TRUE(outbox.ops[0].sentAt);
    watch->startWatch(true);
    rt.runUntilIdle();
    EXPECT_TRUE(outbox.ops.empty()) << platform::dump(outbox.toJson());
    EXPECT_EQ(service.requests("/api/watch/pending").size(), 2u);  // carried on, not sent as a new attempt
    EXPECT_EQ(logged("answer: pending seq 0 on background, HTTP 200 done"), 1u);
    EXPECT_EQ(logged("sent: pending"), 1u);
}

TEST_F(AlertWatchEndTest, AQuitCheckInOnItsWayWhenTheRuntimeEndsIsSentByTheNextStart) {
    testsupport::ensureCoreApplication();
    auto runtime = std::make_unique<platform::LiveRuntime>();
    auto watch = make();
    watch->startWatch(true);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !service.requests("/api/watch/beat").empty() && AlertWatchProbe{*watch}.outbox().ops.empty();
    })) << "the on-beat answered";
    // The service holds every copy of the quit check-in past the end of the program's runtime; the watch, as
    // one kept in a static, goes after the runtime.
    service.script("POST", "/api/watch/beat", {.delaySeconds = 30, .times = 0});
    app.post(platform::application_notice::willTerminate);
    auto quitBeats = [&] {
        std::size_t n = 0;
        for (const auto& r : service.requests("/api/watch/beat"))
            n += r.body.find(R"("on":false)") != std::string::npos &&
                 r.body.find(R"("reason":"quit")") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return quitBeats() >= 1; }));
    testsupport::turnLoop(0.2);  // every copy on its way
    const std::size_t held = quitBeats();
    runtime.reset();
    // The held answers come now, while the watch and its sessions are still there.
    const int port = service.port();
    service.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    watch.reset();
    service.clearScripts();
    ASSERT_TRUE(service.start(port));

    platform::VirtualRuntime next;
    auto again = make();
    again->startWatch(true);
    next.runUntilIdle();
    EXPECT_EQ(quitBeats(), held + 1) << "carried on by the background session";
    EXPECT_EQ(logged("answer: quit"), 1u);
    const auto& outbox = AlertWatchProbe{*again}.outbox();
    EXPECT_TRUE(outbox.ops.empty()) << platform::dump(outbox.toJson());
}

}  // namespace
}  // namespace vestagon
