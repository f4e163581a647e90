// The size cap on real movies: clips made by the ffmpeg command, rewritten with the FFmpeg libraries.
// The command never reads the terminal (-nostdin): a key it reads there turns on packet dumps and
// debug output.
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
    /// `rate` so that its size is predictable. `picture` replaces the test picture (a lavfi source at `size`
    /// and 30 frames a second).
    fs::path movie(const std::string& name, const std::string& size, int seconds, const std::string& rate,
                   bool sound = true, const std::string& picture = {}) {
        const fs::path out = temp / name;
        std::ostringstream cmd;
        cmd << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i '"
            << (picture.empty() ? "testsrc2=size=" + size + ":rate=30" : picture) << ",noise=alls=60:allf=t'";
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

    /// A copy of the movie that says it is to be shown turned a quarter (its display matrix).
    fs::path turnedQuarter(const fs::path& movie) {
        const fs::path out = temp / ("turned-" + movie.filename().string());
        std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i " + movie.string() +
                          " -c copy -metadata:s:v:0 rotate=90 " + out.string();
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return out;
    }

    /// The mean grey level of each row of the movie's first picture.
    std::vector<double> rowLevels(const fs::path& file, int width, int height) {
        const fs::path grey = temp / "first.grey";
        std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i " + file.string() +
                          " -frames:v 1 -f rawvideo -pix_fmt gray " + grey.string();
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::string bytes = bytesOf(grey);
        std::vector<double> rows;
        if (bytes.size() != static_cast<std::size_t>(width) * height) return rows;
        for (int y = 0; y < height; ++y) {
            double sum = 0;
            for (int x = 0; x < width; ++x)
                sum += static_cast<unsigned char>(bytes[static_cast<std::size_t>(y) * width + x]);
            rows.push_back(sum / width);
        }
        return rows;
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
    // Recorded turned a quarter: the clip keeps the turn, so that it shows as it was seen.
    auto raw = turnedQuarter(movie("large.mov", "1280x720", 5, "8M"));
    ASSERT_GT(fs::file_size(raw), static_cast<std::uintmax_t>(ClipFile::maxClipBytes));
    auto source = platform::probeMovie(raw);
    ASSERT_TRUE(source);
    ASSERT_NE(source->rotation, 0);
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
    EXPECT_EQ(info->pixelAspectWidth, 1);  // square pixels: shown at 16:9
    EXPECT_EQ(info->pixelAspectHeight, 1);
    EXPECT_EQ(info->rotation, source->rotation);
    // The first step's rates: 1.5 Mbit/s of picture, 64 kbit/s of sound.
    EXPECT_NEAR(info->measuredVideoBitRate, 1'500'000, 375'000);
    EXPECT_NEAR(static_cast<double>(info->soundBitRate), 64'000, 8'000);
    EXPECT_EQ(info->framesDecoded, 150);
    EXPECT_EQ(info->soundCodec, "aac");
    EXPECT_EQ(info->soundChannels, 1);
    EXPECT_EQ(info->soundSampleRate, 44100);
    EXPECT_NEAR(info->durationSeconds, 5.0, 0.1);
    EXPECT_TRUE(info->decodedCleanly);
}

TEST_F(ClipFileOnMovies, LongerClipFillsTheSecondStepsFrame) {
    // 4:3 into 16:9: the picture fills the frame and is cropped, not squeezed. The source is light with a
    // dark band of an eighth of its height at the top and the bottom: exactly what the crop takes away.
    auto raw = movie("longer.mov", "640x480", 14, "6M", true,
                     "color=c=white:size=640x480:rate=30,drawbox=y=0:w=640:h=60:c=black:t=fill,"
                     "drawbox=y=420:w=640:h=60:c=black:t=fill");
    ASSERT_TRUE(rewrite(raw));
    EXPECT_TRUE(logged("clip encode 0: "));
    EXPECT_TRUE(logged("clip encode 1: "));
    auto info = platform::probeMovie(clip);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 480);
    EXPECT_EQ(info->height, 270);
    EXPECT_EQ(info->pixelAspectWidth, 1);
    EXPECT_EQ(info->pixelAspectHeight, 1);
    EXPECT_EQ(info->rotation, 0);
    EXPECT_NEAR(info->measuredVideoBitRate, 800'000, 200'000);
    EXPECT_NEAR(static_cast<double>(info->soundBitRate), 64'000, 8'000);
    EXPECT_EQ(info->framesDecoded, 14 * 30);
    EXPECT_TRUE(info->hasSound);
    EXPECT_TRUE(info->decodedCleanly);
    EXPECT_LE(fs::file_size(clip), static_cast<std::uintmax_t>(ClipFile::maxClipBytes));
    auto rows = rowLevels(clip, 480, 270);
    ASSERT_EQ(rows.size(), 270u);
    for (int y : {2, 20, 135, 250, 267}) EXPECT_GT(rows[y], 150) << "row " << y << " is dark: the bands stayed";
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
