#pragma once
// Shrinking a photo until it fits a byte limit, for uploads that must stay small (the first photo of a
// watched unlock). The EXIF orientation is applied to the pixels and no marker of the original is kept.
#include <array>
#include <cstddef>
#include <optional>

#include "platform/foundation/Data.h"

namespace vestagon {

/// One step of the ladder: the longest side and the JPEG quality (1 to 100).
struct ShrinkStep {
    int longestSide = 0;
    int quality = 0;
    bool operator==(const ShrinkStep&) const = default;
};

/// The steps tried for a largest side m: (m, 75), (m, 55), (3m/4, 50), (m/2, 50).
std::array<ShrinkStep, 4> shrinkLadder(int largestSide);

/// The first encoding of the ladder that is at most `maxBytes` long, each made from the whole photo at
/// no more than its step's side (a smaller photo is never enlarged). None when the bytes are not a JPEG, a
/// step cannot be decoded or encoded (later steps are not tried), or even the last step is too long.
/// Safe on any thread.
std::optional<platform::Data> shrinkJPEG(const platform::Data& photo, int largestSide, std::size_t maxBytes);

}  // namespace vestagon
