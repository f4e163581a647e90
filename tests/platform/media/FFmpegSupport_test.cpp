// Which encoder a clip is written with: H.264 by name, or none at all.
#include <gtest/gtest.h>

#include "platform/foundation/Logger.h"
#include "platform/media/FFmpegSupport.h"
#include "tests/support/TempDir.h"

namespace platform::ffmpeg {
namespace {

using Names = std::vector<std::string>;

const EncoderEntry x264{"libx264", AV_CODEC_ID_H264, false, true};
const EncoderEntry x264rgb{"libx264rgb", AV_CODEC_ID_H264, false, false};
const EncoderEntry openh264{"libopenh264", AV_CODEC_ID_H264, false, true};
const EncoderEntry omx{"h264_omx", AV_CODEC_ID_H264, false, true};
const EncoderEntry vaapi{"h264_vaapi", AV_CODEC_ID_H264, true, false};
const EncoderEntry nvenc{"h264_nvenc", AV_CODEC_ID_H264, true, true};
const EncoderEntry mpeg4{"mpeg4", AV_CODEC_ID_MPEG4, false, true};
const EncoderEntry xvid{"libxvid", AV_CODEC_ID_MPEG4, false, true};

TEST(FFmpegEncoderTest, H264EncodersAreChosenByNameAndNothingElseStandsIn) {
    struct Case {
        const char* name;
        std::vector<EncoderEntry> available;
        Names tried;
    };
    const Case cases[] = {
        {"libx264 first, wherever it is listed",
         {mpeg4, vaapi, openh264, omx, x264},
         {"libx264", "libopenh264", "h264_omx"}},
        {"libopenh264 without libx264", {mpeg4, openh264}, {"libopenh264"}},
        {"another software H.264 encoder", {xvid, omx}, {"h264_omx"}},
        {"devices and RGB-only encoders are not taken", {nvenc, vaapi, x264rgb, mpeg4, xvid}, {}},
        {"MPEG-4 part 2 never stands in", {mpeg4}, {}},
        {"nothing at all", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(h264Encoders(c.available), c.tried) << c.name;

    // This machine's FFmpeg lists libx264 as a software encoder of 4:2:0 pictures.
    Use use;
    ASSERT_TRUE(use.ok());
    auto here = h264Encoders(availableEncoders());
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here.front(), "libx264");
}

TEST(FFmpegEncoderTest, WithoutAnH264EncoderTheVideoStreamIsNotOpenedAndTheReasonLogged) {
    testsupport::TempDir temp;
    Use use;
    ASSERT_TRUE(use.ok());
    struct Case {
        const char* name;
        std::vector<EncoderEntry> available;
        const char* logged;
    };
    const Case cases[] = {
        {"none listed", {mpeg4, xvid, vaapi}, "movie: no H.264 encoder in this FFmpeg build, no movie written"},
        {"listed but not in this build",
         {{"libnothing264", AV_CODEC_ID_H264, false, true}},
         "movie: no H.264 encoder opened, no movie written"},
    };
    for (const auto& c : cases) {
        ScopedEncoders only(c.available);
        ScopedLogCapture log;
        OutputFile out;
        ASSERT_TRUE(out.create(temp / "clip.mov", "mov"));
        Encoder video;
        EXPECT_FALSE(video.openVideoH264(out, 320, 240, {1, 1000}, 0, "23")) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        EXPECT_EQ(out.context()->nb_streams, 0u) << c.name;
    }
    // With the build's own list the same call opens libx264.
    OutputFile out;
    ASSERT_TRUE(out.create(temp / "clip.mov", "mov"));
    Encoder video;
    ASSERT_TRUE(video.openVideoH264(out, 320, 240, {1, 1000}, 0, "23"));
    EXPECT_EQ(video.codecName, "libx264");
}

}  // namespace
}  // namespace platform::ffmpeg
