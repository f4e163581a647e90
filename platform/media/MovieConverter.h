#pragma once
// Turning a recorded movie into the MPEG-4 file that is kept: a copy of its tracks, or a re-encode at a
// given size and bit rate.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/runtime/Task.h"

namespace platform {

struct EncodeSettings {
    int width = 640;
    int height = 360;
    std::int64_t videoBitRate = 1'500'000;  // average, bit/s; H.264 Main
    int audioChannels = 1;                  // AAC, when the source has sound
    int audioSampleRate = 44'100;
    std::int64_t audioBitRate = 64'000;
};

/// Set from any thread to make a running encode give up soon.
using StopFlag = std::shared_ptr<std::atomic<bool>>;

class MovieConverter {
public:
    virtual ~MovieConverter() = default;

    /// Copies the tracks as they are into an MPEG-4 file with its index at the front. True when done.
    virtual Async<bool> exportMPEG4(std::filesystem::path source, std::filesystem::path destination) = 0;
    /// Re-encodes the first video track to H.264 at the size (the picture fills it, cropped) and the sound
    /// to AAC, into an MPEG-4 file with its index at the front, packets interleaved by time. True when the
    /// whole movie was written; false on any failure or when `stop` was set.
    virtual Async<bool> encode(std::filesystem::path source, std::filesystem::path destination, EncodeSettings settings,
                               StopFlag stop) = 0;
};

/// Each conversion in a clip writer program of its own (ClipWriter.h), waited for on the worker pool; one under
/// way as the runtime ends is cut short and writes nothing.
MovieConverter& liveMovieConverter();

}  // namespace platform
