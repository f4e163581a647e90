// The guard and the try-it demo share the program's camera object: over a device that streams to one
// session at a time, a guard burst and a demo burst both complete, in the order they came. A second camera
// object over the same device is refused while the first streams.
#include <gtest/gtest.h>

#include "Kestrane/capture/V4L2CameraCapture.h"
#include "Kestrane/views/onboarding/TryItSession.h"
#include "tests/support/FakeFlashDisplays.h"
#include "tests/support/FakeMovieConverter.h"
#include "tests/support/OneStreamCamera.h"
#include "tests/support/StoreTestBed.h"

namespace {

using vestagon::V4L2CameraCapture;
using vestagon::TryItDemo;
using vestagon::TryItSession;

class SharedCameraTest : public testsupport::StoreTestBed {
protected:
    testsupport::OneStreamCamera device;
    std::shared_ptr<testsupport::FakeCaptureDevices> devices = std::make_shared<testsupport::FakeCaptureDevices>();
    std::shared_ptr<testsupport::FakeUnlockMonitor> own = std::make_shared<testsupport::FakeUnlockMonitor>();
    std::vector<std::string> finished;
    platform::CancellableSet watches;

    std::shared_ptr<V4L2CameraCapture> cameraObject() {
        return std::make_shared<V4L2CameraCapture>(V4L2CameraCapture::Parts{
            devices, device.session(), std::make_shared<testsupport::FakeFlashDisplays>(),
            std::make_shared<testsupport::FakeMovieConverter>(), [] { return 0.35; }, [] { return std::nullopt; }});
    }
    /// The guard on over `guardCamera`, and a demo armed over `demoCamera`; the guard's unlock comes first.
    std::shared_ptr<TryItSession> bothBursts(std::shared_ptr<V4L2CameraCapture> guardCamera,
                                             std::shared_ptr<V4L2CameraCapture> demoCamera) {
        auto c = storeParts();
        c.camera = guardCamera;
        store = Store::make(c);
        store->launch();
        store->turnOn(vestagon::ArmSource::owner());
        rt.runUntilIdle();
        auto session = TryItSession::make(own, demoCamera);
        session->start();
        session->demo.publisher()
            .sink([this](const TryItDemo& d) {
                if (d.phase.step == TryItDemo::Step::photographed) finished.push_back("demo");
            })
            .store(watches);
        store->events.publisher()
            .sink([this](const std::vector<vestagon::UnlockEvent>& events) {
                if (!events.empty() && !events.front().photoPending &&
                    std::find(finished.begin(), finished.end(), "guard") == finished.end())
                    finished.push_back("guard");
            })
            .store(watches);
        monitor->unlock();
        own->unlock();
        rt.advance(30);
        return session;
    }
};

TEST_F(SharedCameraTest, OneCameraObjectServesBothInArrivalOrder) {
    auto program = cameraObject();
    auto session = bothBursts(program, program);
    EXPECT_EQ(finished, (std::vector<std::string>{"guard", "demo"}));
    ASSERT_EQ(store->events->size(), 1u);
    EXPECT_FALSE(front().photoFiles.empty());
    EXPECT_TRUE(session->photo->has_value());
    EXPECT_EQ(device.refusals, 0);
}

TEST_F(SharedCameraTest, ASecondCameraObjectIsRefusedWhileTheFirstStreams) {
    auto session = bothBursts(cameraObject(), cameraObject());
    EXPECT_GT(device.refusals, 0);
    EXPECT_FALSE(session->photo->has_value()) << "the demo's own object got nothing from the busy device";
}

}  // namespace
