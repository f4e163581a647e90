// The program's camera on this machine: V4L2 behind the capture session, on the live runtime.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Kestrane/capture/PhotoBrightness.h"
#include "Kestrane/capture/V4L2CameraCapture.h"
#include "platform/foundation/Logger.h"
#include "platform/media/MovieProbe.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/TempDir.h"

namespace {

using platform::Async;
using platform::Data;
namespace fs = std::filesystem;

bool machineHasCamera() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/dev", error))
        if (entry.path().filename().string().rfind("video", 0) == 0) return true;
    return false;
}

template <class T>
std::optional<T> finish(platform::Task<T> task, double seconds) {
    testsupport::waitUntil([&] { return task.isFinished(); }, seconds);
    if (!task.isFinished()) return std::nullopt;
    return task.peek();
}

TEST(LiveCamera, WithoutACameraTheBurstAndTheClipReportFailure) {
    if (machineHasCamera()) GTEST_SKIP() << "this machine has a camera";
    testsupport::ensureLiveRuntime();
    platform::ScopedLogCapture log;
    testsupport::TempDir temp;
    vestagon::V4L2CameraCapture camera;
    int starts = 0;
    auto burst = finish(platform::spawn([&]() -> Async<std::vector<Data>> {
                            auto onStart = [&] { ++starts; };
                            co_return co_await camera.capturePhotos(1, onStart, nullptr);
                        }),
                        5);
    ASSERT_TRUE(burst);
    EXPECT_TRUE(burst->empty());
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(camera.isConfigured());
    EXPECT_FALSE(camera.camera());

    auto clip = finish(platform::spawn([&]() -> Async<bool> {
                           co_return co_await camera.record(temp / "clip.mp4", 5.0, false, nullptr);
                       }),
                       5);
    ASSERT_TRUE(clip);
    EXPECT_FALSE(*clip);
    EXPECT_TRUE(log.contains("clip not started: busy 0, movie ready 0"));
    EXPECT_FALSE(fs::exists(temp / "clip.mp4"));
}

TEST(LiveCamera, BurstWritesRealPhotosAndAClip) {
    if (!machineHasCamera()) GTEST_SKIP() << "no camera on this machine";
    testsupport::ensureLiveRuntime();
    testsupport::TempDir temp;
    vestagon::V4L2CameraCapture camera;
    auto photos = finish(platform::spawn([&]() -> Async<std::vector<Data>> {
                             co_return co_await camera.capturePhotos(1, nullptr, nullptr);
                         }),
                         15);
    ASSERT_TRUE(photos);
    ASSERT_FALSE(photos->empty());
    for (std::size_t i = 0; i < photos->size(); ++i) {
        EXPECT_TRUE(vestagon::photoBrightness((*photos)[i]));
        std::ofstream(temp / ("photo-" + std::to_string(i) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>((*photos)[i].data()),
                   static_cast<std::streamsize>((*photos)[i].size()));
    }
    auto clip = finish(platform::spawn([&]() -> Async<bool> {
                           co_return co_await camera.record(temp / "clip.mp4", 2.0, false, nullptr);
                       }),
                       30);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(*clip);
    auto info = platform::probeMovie(temp / "clip.mp4");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->decodedCleanly);
    EXPECT_LE(fs::file_size(temp / "clip.mp4"), 2'097'152u);
}

}  // namespace
