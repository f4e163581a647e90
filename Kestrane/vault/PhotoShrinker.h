#pragma once
// Re-encoding a photo for the vault: upright, no metadata carried over, and small enough to upload. Four
// steps of size and quality are tried in order until one gives at most 1,500,000 bytes. The encoder is a
// parameter so that a test can make each step's size what it needs. Runs off the main actor.
#include <functional>
#include <optional>
#include <span>

#include "platform/foundation/Data.h"
#include "platform/media/PhotoScaling.h"

namespace vestagon::PhotoShrinker {

inline constexpr std::size_t maxPhotoBytes = 1'500'000;

/// Encodes an upright image at a quality between 0 and 1; none when it can't.
using Encoder = std::function<std::optional<platform::Data>(const platform::RGBImage&, double quality)>;

/// libjpeg-turbo's JPEG encoder; writes nothing but the pixels.
Encoder jpegEncoder();

/// The photo at 2048 px / 0.8, 1600 / 0.7, 1280 / 0.6 or 1024 / 0.5, the first that fits; none when the
/// bytes are no JPEG, an image can't be made or encoded, or not even the last step fits.
std::optional<platform::Data> shrinkJPEG(std::span<const std::uint8_t> jpeg, const Encoder& encode);

}  // namespace vestagon::PhotoShrinker
