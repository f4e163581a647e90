#include "platform/media/SoundFile.h"

#include <sndfile.h>

#include "platform/foundation/LoadedLibrary.h"

namespace platform {

namespace {

// libsndfile, with its codec chain, is loaded for a sound and let go a while after.
#define VESTAGON_SNDFILE_FUNCTIONS(X) X(sf_open) X(sf_close) X(sf_readf_float) X(sf_writef_float)

struct Functions {
    VESTAGON_SNDFILE_FUNCTIONS(VESTAGON_LIBRARY_SLOT)
};
Functions table;

LoadedLibrary& library() {
    static LoadedLibrary sndfile(
        {.name = "sound files", .sonames = {VESTAGON_SONAME_SNDFILE}, .bind = [](const LoadedLibrary::Find& find) {
             return true VESTAGON_SNDFILE_FUNCTIONS(VESTAGON_LIBRARY_BIND);
         }});
    return sndfile;
}

}  // namespace

std::optional<SoundData> readSoundFile(const std::filesystem::path& file, std::uint32_t maxFrames) {
    LoadedLibrary::Use use(library());
    if (!use.ok()) return std::nullopt;
    SF_INFO info{};
    SNDFILE* in = table.sf_open(file.c_str(), SFM_READ, &info);
    if (!in) return std::nullopt;
    std::optional<SoundData> result;
    if (info.channels > 0 && info.samplerate > 0 && info.frames > 0 &&
        static_cast<std::uint64_t>(info.frames) <= maxFrames) {
        SoundData sound;
        sound.channels = info.channels;
        sound.sampleRate = info.samplerate;
        sound.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
        sf_count_t got = table.sf_readf_float(in, sound.samples.data(), info.frames);
        if (got == info.frames) result = std::move(sound);
    }
    table.sf_close(in);
    return result;
}

bool writeWavFile(const std::filesystem::path& file, const SoundData& sound) {
    if (sound.channels <= 0 || sound.sampleRate <= 0) return false;
    LoadedLibrary::Use use(library());
    if (!use.ok()) return false;
    SF_INFO info{};
    info.channels = sound.channels;
    info.samplerate = sound.sampleRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = table.sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) return false;
    auto frames = static_cast<sf_count_t>(sound.frames());
    bool ok = table.sf_writef_float(out, sound.samples.data(), frames) == frames;
    ok = table.sf_close(out) == 0 && ok;
    return ok;
}

bool isSoundFileLibraryLoaded() { return library().isLoaded(); }

}  // namespace platform
