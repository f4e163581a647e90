#pragma once
// Turns the raw movie of a clip into the MPEG-4 file kept with the unlock, at most 2 MiB: a copy of its
// tracks when that fits, else a re-encode at two decreasing sizes; when nothing fits, no file at all.
#include <array>
#include <cstdint>
#include <filesystem>

#include "platform/media/MovieConverter.h"
#include "platform/runtime/Task.h"

namespace vestagon {

struct ClipFile {
    ClipFile() = delete;

    static constexpr std::int64_t maxClipBytes = 2'097'152;

    struct EncodeStep {
        int width;
        int height;
        std::int64_t bitRate;
    };
    static constexpr std::array<EncodeStep, 2> encodeSteps{{{640, 360, 1'500'000}, {480, 270, 800'000}}};

    /// A re-encode that takes longer than this gives up; its file is removed and the step counts as failed.
    static constexpr double encodeTimeLimit = 60.0;

    /// Writes `destination` from the raw movie: true when it holds the clip within the cap, false when there
    /// is no clip (the destination is then absent). The raw movie is only read.
    static platform::Async<bool> rewrite(std::filesystem::path raw, std::filesystem::path destination,
                                         platform::MovieConverter& converter = platform::liveMovieConverter());

    /// A copy of the tracks into an MPEG-4 file. True when the copy completed.
    static platform::Async<bool> exportMovie(std::filesystem::path source, std::filesystem::path destination,
                                             platform::MovieConverter& converter = platform::liveMovieConverter());

    /// One re-encode at the size and average bit rate, within the time limit. True when it completed.
    static platform::Async<bool> encode(std::filesystem::path source, std::filesystem::path destination, int width,
                                        int height, std::int64_t bitRate,
                                        platform::MovieConverter& converter = platform::liveMovieConverter());
};

}  // namespace vestagon
