// The movie recorder on frames made here (this machine has no camera): an H.264 QuickTime movie, written by
// the clip writer program, that ends at its length limit, when stopped, or with the error it was given; and
// a recording whose writer is missing or gives up ends failed. Every movie the clip writer makes, recorded or
// converted, is the owner's alone; a conversion under way as the runtime ends is cut short and leaves no movie.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/foundation/Logger.h"
#include "platform/media/ClipWriter.h"
#include "platform/media/FFmpegSupport.h"
#include "platform/media/JpegImage.h"
#include "platform/media/MovieConverter.h"
#include "platform/media/MovieProbe.h"
#include "platform/media/MovieRecorder.h"
#include "platform/media/MovieWriter.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/VirtualRuntime.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform;

/// A moving gradient, as the camera's Motion-JPEG frame `i`.
Data mjpegFrame(int i, int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(x + i * 4);
            p[1] = static_cast<std::uint8_t>(y * 2);
            p[2] = static_cast<std::uint8_t>(128 + i);
        }
    return encodeJpegFromRGB(rgb.data(), width, height, width * 3, 80).value();
}

/// The same as packed YUYV.
Data yuyvFrame(int i, int width, int height) {
    Data out(static_cast<std::size_t>(width) * height * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 2) {
            auto* p = &out[(static_cast<std::size_t>(y) * width + x) * 2];
            p[0] = static_cast<std::uint8_t>(x + i * 4);
            p[1] = 100;
            p[2] = static_cast<std::uint8_t>(x + 1 + i * 4);
            p[3] = 150;
        }
    return out;
}

/// The process's umask for the life of the object: the clip writer is started with it.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

struct Outcome {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    std::optional<RecordingEnd> end;

    MovieRecorder::Events events() {
        return {[this] {
                    std::lock_guard lock(mutex);
                    ++started;
                },
                [this](RecordingEnd e) {
                    std::lock_guard lock(mutex);
                    end = e;
                    changed.notify_all();
                }};
    }
    bool waitForEnd(double seconds = 20) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return end.has_value(); });
    }
};

class RecorderTest : public ::testing::Test {
protected:
    testsupport::TempDir temp;
    Outcome outcome;

    /// Frames at 30 a second of their own clock, handed over at the camera's pace.
    void feed(MovieRecorder& recorder, FrameFormat format, int count, int width = 640, int height = 360) {
        for (int i = 0; i < count && recorder.isActive(); ++i) {
            CameraFrame frame;
            frame.bytes = format == FrameFormat::mjpeg ? mjpegFrame(i, width, height) : yuyvFrame(i, width, height);
            frame.width = width;
            frame.height = height;
            frame.pitch = width * 2;
            frame.format = format;
            frame.time = 1000.0 + i / 30.0;
            recorder.pushFrame(std::move(frame));
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    }
};

TEST_F(RecorderTest, EndsAtTheLengthLimitWithAFinishedMovie) {
    const auto file = temp / "clip.mov";
    auto recorder = MovieRecorder::start({file, 640, 360, 2.0, false}, outcome.events());
    // Fed until it ends: the clip writer may take a moment to start on a busy machine, and drops frames meanwhile.
    feed(*recorder, FrameFormat::mjpeg, 300);
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.end->errorCode, recordingErrorMaximumDurationReached);
    EXPECT_TRUE(outcome.end->successfullyFinished);
    EXPECT_EQ(outcome.started, 1);
    EXPECT_FALSE(recorder->isActive());

    auto info = probeMovie(file);
    ASSERT_TRUE(info);
    EXPECT_NE(info->container.find("mov"), std::string::npos);
    EXPECT_EQ(info->videoCodec, "h264");
    EXPECT_EQ(info->width, 640);
    EXPECT_EQ(info->height, 360);
    EXPECT_GT(info->framesDecoded, 20);
    EXPECT_LE(info->framesDecoded, 60);
    EXPECT_NEAR(info->durationSeconds, 2.0, 0.15);
    EXPECT_FALSE(info->hasSound);
    EXPECT_TRUE(info->decodedCleanly);
}

TEST_F(RecorderTest, YuyvFramesStoppedEarly) {
    const auto file = temp / "early.mov";
    auto recorder = MovieRecorder::start({file, 320, 240, 5.0, false}, outcome.events());
    feed(*recorder, FrameFormat::yuyv, 30, 320, 240);
    recorder->stop();
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.end->errorCode, 0);
    auto info = probeMovie(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 320);
    EXPECT_GT(info->framesDecoded, 5);
    EXPECT_TRUE(info->decodedCleanly);
}

TEST_F(RecorderTest, CameraLostEndsWithItsError) {
    auto recorder = MovieRecorder::start({temp / "lost.mov", 320, 240, 5.0, false}, outcome.events());
    feed(*recorder, FrameFormat::mjpeg, 5, 320, 240);
    recorder->abort(recordingErrorDeviceLost);
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.end->errorCode, recordingErrorDeviceLost);
    EXPECT_FALSE(outcome.end->successfullyFinished);
}

TEST_F(RecorderTest, UnwritableFileFailsWithoutStarting) {
    auto recorder = MovieRecorder::start({temp / "no" / "such" / "folder.mov", 320, 240, 5.0, false}, outcome.events());
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.end->errorCode, recordingErrorUnknown);
    EXPECT_FALSE(outcome.end->successfullyFinished);
    EXPECT_EQ(outcome.started, 0);
}

TEST_F(RecorderTest, WithoutAClipWriterThatFinishesTheRecordingEndsFailed) {
    struct Case {
        const char* name;
        std::filesystem::path program;
        const char* logged;
    };
    const Case cases[] = {
        {"none installed", temp / "no-such-writer", "clip writer: the program is missing, no movie is written"},
        {"one that ends at once", "/bin/true", "clip writer: ended (status 0) before its movie was finished"},
    };
    for (const auto& c : cases) {
        ScopedClipWriterProgram writer(c.program);
        ScopedLogCapture log;
        Outcome ended;
        auto recorder = MovieRecorder::start({temp / "clip.mov", 320, 240, 5.0, false}, ended.events());
        recorder->pushFrame({mjpegFrame(0, 320, 240), 320, 240, 640, FrameFormat::mjpeg, 1000.0});
        ASSERT_TRUE(ended.waitForEnd()) << c.name;
        EXPECT_EQ(ended.end->errorCode, recordingErrorUnknown) << c.name;
        EXPECT_FALSE(ended.end->successfullyFinished) << c.name;
        EXPECT_EQ(ended.started, 0) << c.name;
        EXPECT_FALSE(recorder->isActive()) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(temp / "clip.mov")) << c.name;
    }
}

TEST_F(RecorderTest, EveryMovieTheClipWriterMakesIsTheOwnersAloneWhateverTheUmask) {
    ScopedUmask everyoneReads(022);
    const auto recorded = temp / "clip.mov";
    auto recorder = MovieRecorder::start({recorded, 320, 240, 1.0, false}, outcome.events());
    feed(*recorder, FrameFormat::mjpeg, 150, 320, 240);
    ASSERT_TRUE(outcome.waitForEnd());
    ASSERT_TRUE(outcome.end->successfullyFinished);

    VirtualRuntime rt;
    auto converted = [&](std::function<Async<bool>()> conversion) {
        auto task = spawn(std::move(conversion));
        rt.runUntilIdle();
        return task.isFinished() && *task.peek();
    };
    EXPECT_TRUE(converted([&] { return liveMovieConverter().exportMPEG4(recorded, temp / "exported.mp4"); }));
    EXPECT_TRUE(converted([&] {
        return liveMovieConverter().encode(recorded, temp / "encoded.mp4", {320, 240},
                                           std::make_shared<std::atomic<bool>>(false));
    }));
    for (const char* name : {"clip.mov", "exported.mp4", "encoded.mp4"}) {
        struct stat st {};
        ASSERT_EQ(::stat((temp / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
}

TEST_F(RecorderTest, AConversionUnderWayAsTheRuntimeEndsIsCutShortAndLeavesNoMovie) {
    // A writer that writes part of its movie, then takes far longer than a quit may wait.
    const auto slow = temp / "slow-writer";
    std::ofstream(slow) << "#!/bin/sh\nprintf part > \"$3\"\nexec sleep 30\n";
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    ScopedClipWriterProgram writer(slow);
    const auto destination = temp / "exported.mp4";
    // The program's runtime: a virtual one's turn would wait for the conversion.
    testsupport::ensureCoreApplication();
    const auto begun = std::chrono::steady_clock::now();
    {
        LiveRuntime rt;
        auto conversion = spawn([&] { return liveMovieConverter().exportMPEG4(temp / "clip.mov", destination); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(destination); }, 10));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun;
    EXPECT_LT(took.count(), 10.0) << "the runtime's end waited for the conversion";
    EXPECT_FALSE(std::filesystem::exists(destination)) << "a half-written movie was left";
}

// The writer's own choice of encoder, in this process: the clip writer program runs the same.
TEST_F(RecorderTest, WithoutAnH264EncoderTheRecordingFailsInsteadOfWritingAnotherFormat) {
    ffmpeg::ScopedEncoders onlyMpeg4({{"mpeg4", AV_CODEC_ID_MPEG4, false, true}});
    ScopedLogCapture log;
    const auto file = temp / "clip.mov";
    auto recorder = MovieWriter::start({file, 320, 240, 5.0, false}, outcome.events());
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.end->errorCode, recordingErrorUnknown);
    EXPECT_FALSE(outcome.end->successfullyFinished);
    EXPECT_EQ(outcome.started, 0);
    EXPECT_TRUE(log.contains("movie: no H.264 encoder in this FFmpeg build, no movie written"));
    auto info = probeMovie(file);
    EXPECT_FALSE(info && info->hasVideo) << "a movie was written without H.264";
}

}  // namespace
