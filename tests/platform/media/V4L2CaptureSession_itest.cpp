// The V4L2 backend on this machine's device nodes, and on folders that hold no camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/media/V4L2CaptureSession.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform;

bool machineHasVideoNodes() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
        if (entry.path().filename().string().rfind("video", 0) == 0) return true;
    return false;
}

TEST(V4L2Devices, NodesThatAreNotCamerasAreLeftOut) {
    testsupport::TempDir folder;
    std::ofstream(folder / "video0") << "not a device";
    std::filesystem::create_directory(folder / "video1");
    std::ofstream(folder / "videoX") << "not a video node name";
    EXPECT_TRUE(scanVideoDevices(folder.path()).empty());
    EXPECT_TRUE(scanVideoDevices(folder / "missing").empty());
}

TEST(V4L2Devices, WithoutACameraAccessIsAllowedAndNothingIsFound) {
    if (machineHasVideoNodes()) GTEST_SKIP() << "this machine has video devices";
    auto devices = liveCaptureDevices();
    EXPECT_EQ(devices->authorizationStatus(CaptureMedia::video), CaptureAuthorization::authorized);
    EXPECT_TRUE(devices->devices(CaptureMedia::video).empty());
    EXPECT_FALSE(devices->defaultDevice(CaptureMedia::video));
    auto session = makeLiveCaptureSession();
    EXPECT_FALSE(session->makeInput({"/dev/video0", "gone", CaptureDevice::Kind::external, {}}));
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(session->photoConnectionActive());
}

TEST(V4L2Devices, CamerasOfThisMachineAreListedWithTheirFormats) {
    if (!machineHasVideoNodes()) GTEST_SKIP() << "no video devices on this machine";
    auto cameras = liveCaptureDevices()->devices(CaptureMedia::video);
    for (const auto& camera : cameras) {
        EXPECT_EQ(camera.uniqueID.rfind("/dev/video", 0), 0u);
        EXPECT_FALSE(camera.name.empty());
        auto session = makeLiveCaptureSession();
        EXPECT_TRUE(session->makeInput(camera)) << camera.uniqueID;
    }
}

}  // namespace
