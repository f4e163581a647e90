#pragma once
// An unlock's photo file as a picture for the views.
#include <filesystem>
#include <optional>
#include <span>

#include "platform/ui/Bitmap.h"

namespace vestagon {

/// The JPEG decoded to RGBA; none when the bytes are no JPEG or are too large to be a photo of ours.
std::optional<platform::ui::Bitmap> bitmapFromJpeg(std::span<const std::uint8_t> jpeg);
/// The file read and decoded; none when it is missing or unreadable.
std::optional<platform::ui::Bitmap> photoBitmap(const std::filesystem::path& file);

}  // namespace vestagon
