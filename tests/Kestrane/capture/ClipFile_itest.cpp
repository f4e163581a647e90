// The size cap on real movies: clips made by the ffmpeg command, rewritten with the FFmpeg libraries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Kestrane/capture/ClipFile.h"
#include "platform/foundation/Logger.h"
#include "platform/media/MovieProbe.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using vestagon::ClipFile;
namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ClipFileOnMovies : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir temp;
    fs::path clip = temp / "clip.mp4";
    platform::ScopedLogCapture log;

    void SetUp() override {
        if (std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg command";
    }

    /// A QuickTime movie of `seconds` of noisy test picture at `size` (and a tone unless silent), encoded at
    /// `rate` so that its size is predictable.
    fs::path movie(const std::string& name, const std::string& size, int seconds, const std::string& rate,
                   bool sound = true) {
        const fs::path out = temp / name;
        std::ostringstream cmd;
        cmd << "ffmpeg -hide_banner -loglevel error -y -f lavfi -i 'testsrc2=size=" << size
            << ":rate=30,noise=alls=60:allf=t'";
        if (sound) cmd << " -f lavfi -i 'sine=frequency=440:sample_rate=48000'";
        cmd << " -t " << seconds << " -c:v libx264 -preset ultrafast -b:v " << rate << " -pix_fmt yuv420p";
        if (sound) cmd << " -c:a aac -ac 2";
        cmd << " " << out.string();
        EXPECT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
        return out;
    }

    bool rewrite(const fs::path& raw) {
        const auto before = bytesOf(raw);
        auto kept = runTask([&]() -> platform::Async<bool> { co_return co_await ClipFile::rewrite(raw, clip); });
        EXPECT_EQ(bytesOf(raw), before) << "the raw movie changed";
        return kept.value_or(false);
    }

    bool logged(const std::string& prefix) {
        for (const auto& line : log.messages("capture"))
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

TEST_F(ClipFileOnMovies, SmallClipIsCopiedIntoMPEG4) {
    auto raw = movie("small.mov", "320x240", 2, "300k");
    ASSERT_TRUE(rewrite(raw));
    ASSERT_TRUE(logged("clip rewrite: "));
    EXPECT_FALSE(logged("clip encode"));
    auto info = platform::probeMovie(clip);
    ASSERT_TRUE(info);
    EXPECT_NE(info->container.find("mp4"), std::string::npos);
    EXPECT_TRUE(info->indexAtFront);
    EXPECT_EQ(info->videoCodec, "h264");
    EXPECT_EQ(info->width, 320);
    EXPECT_EQ(info->framesDecoded, 60);
    EXPECT_EQ(info->soundCodec, "aac");
    EXPECT_EQ(info->soundChannels, 2);  // copied as recorded
    EXPECT_TRUE(info->decodedCleanly);
}

TEST_F(ClipFileOnMovies, LargeClipIsReencodedAtTheFirstStep) {
    auto raw = movie("large.mov", "1280x720", 5, "8M");
    ASSERT_GT(fs::file_size(raw), static_cast<std::uintmax_t>(ClipFile::maxClipBytes));
    ASSERT_TRUE(rewrite(raw));
    EXPECT_TRUE(logged("clip encode 0: "));
    EXPECT_LE(fs::file_size(clip), static_cast<std::uintmax_t>(ClipFile::maxClipBytes));
    auto info = platform::probeMovie(clip);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->indexAtFront);
    EXPECT_EQ(info->videoCodec, "h264");
    EXPECT_EQ(info->videoProfile, 77);  // Main
    EXPECT_EQ(info->width, 640);
    EXPECT_EQ(info->height, 360);
    EXPECT_EQ(info->framesDecoded, 150);
    EXPECT_EQ(info->soundCodec, "aac");
    EXPECT_EQ(info->soundChannels, 1);
    EXPECT_EQ(info->soundSampleRate, 44100);
    EXPECT_NEAR(info->durationSeconds, 5.0, 0.1);
    EXPECT_TRUE(info->decodedCleanly);
}

TEST_F(ClipFileOnMovies, LongerClipFillsTheSecondStepsFrame) {
    // 4:3 into 16:9: the picture fills the frame and is cropped.
    auto raw = movie("longer.mov", "640x480", 14, "6M");
    ASSERT_TRUE(rewrite(raw));
    EXPECT_TRUE(logged("clip encode 0: "));
    EXPECT_TRUE(logged("clip encode 1: "));
    auto info = platform::probeMovie(clip);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 480);
    EXPECT_EQ(info->height, 270);
    EXPECT_EQ(info->framesDecoded, 14 * 30);
    EXPECT_TRUE(info->hasSound);
    EXPECT_TRUE(info->decodedCleanly);
    EXPECT_LE(fs::file_size(clip), static_cast<std::uintmax_t>(ClipFile::maxClipBytes));
}

TEST_F(ClipFileOnMovies, SilentClipStaysSilent) {
    auto raw = movie("silent.mov", "1280x720", 3, "8M", false);
    ASSERT_TRUE(rewrite(raw));
    auto info = platform::probeMovie(clip);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->hasSound);
    EXPECT_EQ(info->width, 640);
    EXPECT_TRUE(info->decodedCleanly);
}

TEST_F(ClipFileOnMovies, ClipThatCannotFitIsDroppedWithNoFileLeft) {
    auto raw = movie("long.mov", "320x240", 25, "2M");
    std::ofstream(clip) << "left from before";
    EXPECT_FALSE(rewrite(raw));
    EXPECT_FALSE(fs::exists(clip));
    EXPECT_TRUE(logged("clip dropped: every encode over 2097152 bytes or failed"));
}

TEST_F(ClipFileOnMovies, NotAMovieIsDropped) {
    const auto raw = temp / "broken.mov";
    std::ofstream(raw) << "this is not a movie";
    EXPECT_FALSE(rewrite(raw));
    EXPECT_FALSE(fs::exists(clip));
    EXPECT_TRUE(logged("clip rewrite failed (raw 19 bytes)"));
    EXPECT_TRUE(logged("clip encode 1 failed"));
}

}  // namespace
