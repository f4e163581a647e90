// FFmpeg's libraries are mapped while a use lasts and a while after, then unloaded; the next use loads them
// again and works.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/media/FFmpegSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace platform::ffmpeg {
namespace {

bool maps(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + library + ".so") != std::string::npos) return true;
    return false;
}

bool mapsLibavcodec() { return maps("libavcodec"); }

/// Opens an H.264 encoder into a new movie: the functions are there and work.
bool encoderOpens(const std::filesystem::path& file) {
    OutputFile out;
    Encoder video;
    return out.create(file, "mov") && video.openVideoH264(out, 320, 240, {1, 1000}, 0, "23");
}

class FFmpegLibraryTest : public testsupport::VirtualTimeTest {};

TEST_F(FFmpegLibraryTest, TheLibrariesGoAWhileAfterTheLastUseAndComeBackForTheNext) {
    testsupport::TempDir temp;
    {
        Use use;
        ASSERT_TRUE(use.ok());
        EXPECT_TRUE(mapsLibavcodec());
        EXPECT_TRUE(encoderOpens(temp / "first.mov"));
    }
    rt.runUntilIdle();
    rt.advance(unloadDelay - 1);
    EXPECT_TRUE(isLoaded()) << "unloaded before the delay ran out";

    // A use within the delay starts it again: the libraries stay for the whole of the next one.
    { Use again; }
    rt.runUntilIdle();
    rt.advance(2);
    EXPECT_TRUE(isLoaded()) << "unloaded by the timer of an earlier use";
    rt.advance(unloadDelay);
    EXPECT_FALSE(isLoaded());
    EXPECT_FALSE(mapsLibavcodec()) << "libavcodec still mapped after the unload";
    // The codec chain's SVG reader registers GLib types: it stays.
    EXPECT_TRUE(maps("librsvg-2")) << "a library that registers GLib types was unmapped";

    Use next;
    ASSERT_TRUE(next.ok());
    EXPECT_TRUE(encoderOpens(temp / "second.mov"));
}

TEST_F(FFmpegLibraryTest, NothingIsUnloadedWhileAUseLasts) {
    Use held;
    ASSERT_TRUE(held.ok());
    { Use brief; }
    rt.runUntilIdle();
    rt.advance(unloadDelay * 3);
    EXPECT_TRUE(isLoaded());
    EXPECT_TRUE(mapsLibavcodec());
}

}  // namespace
}  // namespace platform::ffmpeg
