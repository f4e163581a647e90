#pragma once
// What a movie file holds, found by opening it and decoding every frame: for checks of written clips. And its
// first picture, for a player to show before it plays.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/media/JpegImage.h"

namespace platform {

struct MovieInfo {
    std::string container;      // the demuxer's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    bool indexAtFront = false;  // the "moov" box comes before the "mdat" box
    double durationSeconds = 0;

    bool hasVideo = false;
    std::string videoCodec;  // e.g. "h264"
    int videoProfile = -1;   // FF_PROFILE_*
    int width = 0;
    int height = 0;
    int pixelAspectWidth = 0;  // the sample aspect ratio; 0:1 when the file doesn't say
    int pixelAspectHeight = 1;
    double rotation = 0;              // degrees counter-clockwise, from the display matrix; 0 without one
    std::int64_t videoBitRate = 0;    // as the stream declares it, bit/s; 0 when it doesn't
    double measuredVideoBitRate = 0;  // the video packets' bits over the duration
    int framesDecoded = 0;

    bool hasSound = false;
    std::string soundCodec;  // e.g. "aac"
    int soundChannels = 0;
    int soundSampleRate = 0;
    std::int64_t soundBitRate = 0;
    int soundFramesDecoded = 0;

    /// Every packet decoded without an error.
    bool decodedCleanly = false;
};

/// None when the file cannot be opened as a movie.
std::optional<MovieInfo> probeMovie(const std::filesystem::path& file);

/// The movie's first picture, scaled to at most `maxWidth` pixels wide (its aspect kept); none when the file
/// cannot be opened or holds no picture. Any thread.
std::optional<RGBImage> firstFrameOf(const std::filesystem::path& file, int maxWidth);

}  // namespace platform
