#pragma once
// A sound file decoded whole into memory (libsndfile): interleaved 32-bit float samples. libsndfile is loaded
// for each read or write and let go a while after; without it installed, nothing is read or written (logged).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace platform {

struct SoundData {
    int channels = 0;
    int sampleRate = 0;
    /// Interleaved: frame after frame, one value per channel.
    std::vector<float> samples;

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0; }
};

/// The whole file; none when it is missing, unreadable, empty or longer than `maxFrames`.
std::optional<SoundData> readSoundFile(const std::filesystem::path& file, std::uint32_t maxFrames = 0xFFFFFFFFu);

/// Writes `sound` as 16-bit PCM WAV; false when the file could not be written.
bool writeWavFile(const std::filesystem::path& file, const SoundData& sound);

/// True while libsndfile is loaded; loads nothing.
bool isSoundFileLibraryLoaded();

}  // namespace platform
