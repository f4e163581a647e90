#include <gtest/gtest.h>

#include "Kestrane/capture/CaptureClock.h"
#include "Kestrane/capture/ScreenFlash.h"
#include "Kestrane/capture/V4L2CameraCapture.h"
#include "tests/support/FakeCaptureSession.h"
#include "tests/support/FakeFlashDisplays.h"
#include "tests/support/FakeMovieConverter.h"
#include "tests/support/JpegFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using platform::Async;
using platform::Data;
using testsupport::FakeCaptureSession;
using testsupport::solidJpeg;
using vestagon::V4L2CameraCapture;

FakeCaptureSession::PhotoAnswer photo(int grey, double delay = 0.05) { return {solidJpeg(grey), 0, delay, false}; }
FakeCaptureSession::PhotoAnswer noAnswer() { return {std::nullopt, 0, 0, true}; }
FakeCaptureSession::PhotoAnswer failure() { return {std::nullopt, -1, 0.01, false}; }

class CameraTest : public testsupport::VirtualTimeTest {
protected:
    std::shared_ptr<testsupport::FakeCaptureDevices> devices = std::make_shared<testsupport::FakeCaptureDevices>();
    std::shared_ptr<FakeCaptureSession> session = std::make_shared<FakeCaptureSession>();
    std::shared_ptr<testsupport::FakeFlashDisplays> displays = std::make_shared<testsupport::FakeFlashDisplays>();
    std::shared_ptr<testsupport::FakeMovieConverter> converter = std::make_shared<testsupport::FakeMovieConverter>();
    testsupport::TempDir temp;
    double pause = 0.35;
    V4L2CameraCapture camera{{devices, session, displays, converter, [this] { return pause; },
                              [this] { return std::optional(temp.path()); }}};

    int starts = 0;
    std::vector<Data> firstPhotos;
    double firstPhotoAt = -1;

    std::vector<Data> burst(int count = 1) {
        auto result = runTask([this, count]() -> Async<std::vector<Data>> {
            co_return co_await camera.capturePhotos(
                count, [this] { ++starts; },
                [this](Data first) -> Async<void> {
                    firstPhotos.push_back(first);
                    firstPhotoAt = now();
                    co_return;
                });
        });
        return result.value_or(std::vector<Data>{{0xBA, 0xD0}});
    }
    double now() { return platform::clockSeconds(platform::ClockKind::uptime); }
};

TEST_F(CameraTest, BrightPhotoEndsTheBurstAndTheSessionStopsLater) {
    session->photoAnswers = {photo(200)};
    const double t0 = now();
    auto photos = burst();
    EXPECT_EQ(photos, std::vector<Data>{solidJpeg(200)});
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(firstPhotos, photos);
    EXPECT_EQ(session->photoRequests, 1);
    EXPECT_TRUE(displays->shown.empty());
    EXPECT_EQ(camera.camera()->uniqueID, "/dev/video0");
    EXPECT_NEAR(firstPhotoAt - t0, 0.35, 1e-6);  // warm-up, then the photo

    // Reused within 1.5 s, stopped after.
    rt.advance(1.4);
    EXPECT_TRUE(session->isRunning());
    session->photoAnswers = {photo(210)};
    burst();
    EXPECT_EQ(session->startCalls, 1);
    rt.advance(1.49);
    EXPECT_EQ(session->stopCalls, 0);
    rt.advance(0.02);
    EXPECT_EQ(session->stopCalls, 1);
    EXPECT_EQ(camera.burstCount(), 0);
}

TEST_F(CameraTest, NoAccessOrNoSessionGivesNothingWithoutStarting) {
    devices->video = platform::CaptureAuthorization::notDetermined;
    EXPECT_TRUE(burst().empty());
    EXPECT_EQ(session->inputsMade, 0);
    EXPECT_EQ(devices->accessRequests, 0);

    devices->video = platform::CaptureAuthorization::authorized;
    session->sessionAcceptsInput = false;
    EXPECT_TRUE(burst().empty());
    EXPECT_FALSE(camera.isConfigured());
    EXPECT_TRUE(camera.camera());  // remembered even though the session refused it
    EXPECT_TRUE(burst().empty());
    EXPECT_EQ(session->inputsMade, 2);  // tried again

    session->sessionAcceptsInput = true;
    session->startWorks = false;
    EXPECT_TRUE(burst().empty());
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(camera.burstCount(), 0);
}

TEST_F(CameraTest, ChoosesFrontBuiltInCameraFirst) {
    using Kind = platform::CaptureDevice::Kind;
    using Position = platform::CaptureDevice::Position;
    devices->cameras = {{"/dev/video2", "USB cam", Kind::external, Position::unspecified},
                        {"/dev/video0", "Laptop cam", Kind::builtInWideAngle, Position::front}};
    EXPECT_EQ(camera.chooseCamera()->uniqueID, "/dev/video0");
    devices->cameras = {{"/dev/video2", "USB cam", Kind::external, Position::unspecified}};
    EXPECT_EQ(camera.chooseCamera()->uniqueID, "/dev/video2");
    devices->cameras.clear();
    EXPECT_FALSE(camera.chooseCamera());
}

TEST_F(CameraTest, EveryPhotoTimesOutUntilTheDeadline) {
    session->defaultPhoto = noAnswer();
    const double t0 = now();
    EXPECT_TRUE(burst().empty());
    // 0.3 warm-up; each attempt waits 2 s, then 0.35 s; the deadline (8.3 s) is tested before each pause.
    EXPECT_EQ(session->photoRequests, 4);
    EXPECT_NEAR(now() - t0, 0.3 + 4 * 2.0 + 3 * 0.35, 1e-6);
}

TEST_F(CameraTest, AtMostTwelveAttempts) {
    session->defaultPhoto = failure();
    EXPECT_TRUE(burst().empty());
    EXPECT_EQ(session->photoRequests, 12);
}

TEST_F(CameraTest, LatePhotoIsIgnoredAndTheFirstArrivalIsHandedOver) {
    session->photoAnswers = {failure(), photo(180, 2.5), photo(190)};
    auto photos = burst();
    EXPECT_EQ(photos, std::vector<Data>{solidJpeg(190)});
    EXPECT_EQ(firstPhotos, std::vector<Data>{solidJpeg(190)});
    EXPECT_EQ(session->photoRequests, 3);
}

TEST_F(CameraTest, SessionLostEndsTheBurstWithWhatItHas) {
    session->photoAnswers = {photo(25), noAnswer()};  // dark: no flash screen, so the burst goes on
    displays->list.clear();
    session->defaultPhoto = noAnswer();
    auto task = platform::spawn(
        [this]() -> Async<std::vector<Data>> { co_return co_await camera.capturePhotos(1, nullptr, nullptr); });
    rt.runUntilIdle();
    rt.advance(1.0);
    session->loseCamera();
    rt.advance(3.0);
    ASSERT_TRUE(task.isFinished());
    EXPECT_EQ(*task.peek(), std::vector<Data>{solidJpeg(25)});
    EXPECT_EQ(session->photoRequests, 2);
}

TEST_F(CameraTest, ExposureWaitEndsTwoSecondsAfterTheStart) {
    session->adjustingExposure = true;
    session->photoAnswers = {photo(200, 0)};
    const double t0 = now();
    burst();
    EXPECT_NEAR(firstPhotoAt - t0, 2.0, 0.051);
}

TEST_F(CameraTest, DarkPhotoTurnsTheFlashOnAndPhotosUnderItCount) {
    // 0.2: usable, but below the flash threshold.
    session->photoAnswers = {photo(51), photo(200)};
    auto photos = burst();
    EXPECT_EQ(photos, std::vector<Data>{solidJpeg(200)});
    EXPECT_EQ(session->photoRequests, 2);
    EXPECT_EQ(displays->shown, std::vector<std::size_t>{0});
    EXPECT_EQ(displays->orderedOut, 1);
    EXPECT_EQ(displays->lit, 0);
    EXPECT_EQ(firstPhotos, std::vector<Data>{solidJpeg(51)});
}

TEST_F(CameraTest, TheFlashComesOnBelowThreeTenths) {
    // 76/255 is just below 0.3, 77/255 just above.
    for (int grey : {76, 77}) {
        displays->shown.clear();
        session->photoAnswers = {photo(grey)};
        session->defaultPhoto = photo(200);
        const auto photos = burst();
        EXPECT_EQ(displays->shown.size(), grey == 76 ? 1u : 0u) << grey;
        EXPECT_EQ(photos, std::vector<Data>{solidJpeg(grey == 76 ? 200 : grey)}) << grey;
    }
}

TEST_F(CameraTest, FlashPhotosTooDarkKeepTheEarlierUsableOne) {
    session->photoAnswers = {photo(51)};
    session->defaultPhoto = photo(10);  // under the flash, every photo darker than 0.12
    auto photos = burst();
    EXPECT_EQ(photos, std::vector<Data>{solidJpeg(51)});
    EXPECT_EQ(displays->shown.size(), 1u);  // at most once per burst
    EXPECT_EQ(displays->orderedOut, 1);
    EXPECT_GT(session->photoRequests, 2);
}

TEST_F(CameraTest, WithoutAScreenTheDarkButUsablePhotoIsEnough) {
    displays->list.clear();
    session->photoAnswers = {photo(51)};
    EXPECT_EQ(burst(), std::vector<Data>{solidJpeg(51)});
    EXPECT_EQ(session->photoRequests, 1);
}

TEST(ScreenFlash, LightsTheBuiltInDisplayElseTheMainOne) {
    platform::VirtualRuntime rt;
    struct Case {
        std::vector<platform::DisplayInfo> screens;
        std::optional<std::size_t> lit;
    };
    const std::vector<Case> cases = {
        {{{"HDMI-1", false, true}, {"eDP-1", true, false}}, 1},
        {{{"DP-1", false, false}, {"HDMI-1", false, true}}, 1},
        {{{"DP-1", false, false}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        testsupport::FakeFlashDisplays displays;
        displays.list = c.screens;
        auto flash = vestagon::ScreenFlash::show(displays);
        EXPECT_EQ(flash != nullptr, c.lit.has_value());
        if (c.lit) {
            EXPECT_EQ(displays.shown, std::vector<std::size_t>{*c.lit});
        }
    }
    EXPECT_TRUE(platform::isBuiltInPanelName("eDP-1"));
    EXPECT_TRUE(platform::isBuiltInPanelName("LVDS1"));
    EXPECT_FALSE(platform::isBuiltInPanelName("HDMI-A-1"));
}

TEST_F(CameraTest, TurnsGoInArrivalOrderAndACancelledWaiterKeepsItsPlace) {
    auto& turns = camera.turns();
    std::vector<std::string> order;
    auto holder = [&](std::string name, double holdFor) {
        return platform::spawn([&turns, &order, name, holdFor]() -> Async<void> {
            co_await turns.take();
            order.push_back(name);
            co_await vestagon::captureclock::pause(holdFor);
            turns.release();
        });
    };
    auto a = holder("a", 1.0);
    rt.runUntilIdle();
    auto b = holder("b", 0.0);
    rt.runUntilIdle();
    auto c = holder("c", 0.0);
    rt.runUntilIdle();
    EXPECT_EQ(turns.waiterCount(), 2u);
    b.cancel();
    rt.advance(1.0);
    rt.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(a.isFinished() && b.isFinished() && c.isFinished());
    EXPECT_FALSE(turns.isBusy());
}

}  // namespace
