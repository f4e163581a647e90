#include "platform/media/FFmpegLibrary.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "platform/foundation/Logger.h"

namespace platform::ffmpeg {

namespace {

#define VESTAGON_SONAME(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)
// The major versions of the headers compiled against: another major version is another interface.
constexpr std::array sonames = {
    VESTAGON_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),           VESTAGON_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
    VESTAGON_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),         VESTAGON_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    VESTAGON_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
};
#undef VESTAGON_SONAME

Functions functions;
std::atomic<bool> loaded{false};
std::mutex loading;
bool tried = false;  // under loading

const Logger& log() {
    static const Logger logger("media");
    return logger;
}

// Loads every library and looks every function up; the libraries stay loaded for the life of the process.
bool loadAll() {
    std::array<void*, sonames.size()> handles{};
    for (std::size_t i = 0; i < sonames.size(); ++i) {
        handles[i] = ::dlopen(sonames[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* reason = ::dlerror();
            log().error("movie: FFmpeg library {} not loaded: {}", Public(std::string(sonames[i])),
                        Public(std::string(reason ? reason : "")));
            return false;
        }
    }
    auto find = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* symbol = ::dlsym(handle, name)) return symbol;
        log().error("movie: FFmpeg function {} missing", Public(std::string(name)));
        return nullptr;
    };
    bool complete = true;
#define VESTAGON_FFMPEG_FIND(name)                                                       \
    functions.name = reinterpret_cast<decltype(&::name)>(find(#name));                   \
    complete = complete && functions.name != nullptr;
    VESTAGON_FFMPEG_FUNCTIONS(VESTAGON_FFMPEG_FIND)
#undef VESTAGON_FFMPEG_FIND
    return complete;
}

}  // namespace

bool load() {
    if (loaded.load(std::memory_order_acquire)) return true;
    std::lock_guard lock(loading);
    if (!tried) {
        tried = true;
        if (loadAll()) {
            functions.av_log_set_level(AV_LOG_ERROR);
            loaded.store(true, std::memory_order_release);
        }
    }
    return loaded.load(std::memory_order_relaxed);
}

bool isLoaded() { return loaded.load(std::memory_order_acquire); }

const Functions& fn() { return functions; }

}  // namespace platform::ffmpeg
