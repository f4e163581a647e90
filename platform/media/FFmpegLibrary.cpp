#include "platform/media/FFmpegLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"

namespace platform::ffmpeg {

namespace {

#define VESTAGON_SONAME(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)
// The major versions of the headers compiled against: another major version is another interface.
constexpr std::array sonames = {
    VESTAGON_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),     VESTAGON_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
    VESTAGON_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),   VESTAGON_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    VESTAGON_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
};
#undef VESTAGON_SONAME

Functions functions;
std::array<void*, sonames.size()> handles{};  // under loading
std::atomic<bool> loaded{false};
std::mutex loading;
bool tried = false;  // under loading; a failed load is not tried again
int users = 0;       // under loading
// Counts the ends of the last Use, so that an unload scheduled before a later use does nothing.
std::uint64_t lastEnd = 0;  // under loading

const Logger& log() {
    static const Logger logger("media");
    return logger;
}

/// The files of the shared objects in the process now.
std::set<std::string> loadedObjects() {
    std::set<std::string> names;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name) static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

/// Whether the loaded object `handle` names GLib's object library among those it needs.
bool needsGObject(void* handle) {
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld) return false;
    const char* strings = nullptr;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_STRTAB) {
            // The loader makes the address absolute where the dynamic section is writable, not elsewhere.
            auto at = static_cast<ElfW(Addr)>(d->d_un.d_ptr);
            if (at < map->l_addr) at += map->l_addr;
            strings = reinterpret_cast<const char*>(at);
        }
    if (!strings) return false;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_NEEDED && std::string_view(strings + d->d_un.d_val).starts_with("libgobject-2.0.so"))
            return true;
    return false;
}

/// Keeps for good the libraries of the codec chain, loaded since `before`, that build on GLib's objects: a type
/// they registered stays registered and must not point into unmapped code. FFmpeg's own libraries still go.
void pinObjectLibraries(const std::set<std::string>& before) {
    for (const auto& name : loadedObjects()) {
        if (before.count(name)) continue;
        void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) continue;
        const bool own = std::find(handles.begin(), handles.end(), handle) != handles.end();
        if (!own && needsGObject(handle)) {
            if (void* pinned = ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) ::dlclose(pinned);
        }
        ::dlclose(handle);
    }
}

void closeAll() {
    for (auto it = handles.rbegin(); it != handles.rend(); ++it)
        if (*it) {
            ::dlclose(*it);
            *it = nullptr;
        }
    functions = Functions{};
}

// Loads every library and looks every function up; on a failure nothing stays loaded.
bool loadAll() {
    const auto before = loadedObjects();
    for (std::size_t i = 0; i < sonames.size(); ++i) {
        handles[i] = ::dlopen(sonames[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* reason = ::dlerror();
            log().error("movie: FFmpeg library {} not loaded: {}", Public(std::string(sonames[i])),
                        Public(std::string(reason ? reason : "")));
            closeAll();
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
#define VESTAGON_FFMPEG_FIND(name)                                     \
    functions.name = reinterpret_cast<decltype(&::name)>(find(#name)); \
    complete = complete && functions.name != nullptr;
    VESTAGON_FFMPEG_FUNCTIONS(VESTAGON_FFMPEG_FIND)
#undef VESTAGON_FFMPEG_FIND
    if (!complete) {
        closeAll();
        return false;
    }
    pinObjectLibraries(before);
    return true;
}

// On the main actor, unloadDelay after the end numbered `end`: unloads when no use came since. Every FFmpeg
// object and thread lives within a Use, so none is left to call into the libraries.
void unloadIfUnused(std::uint64_t end) {
    {
        std::lock_guard lock(loading);
        if (users != 0 || end != lastEnd || !loaded.load(std::memory_order_relaxed)) return;
        loaded.store(false, std::memory_order_release);
        closeAll();
        tried = false;
    }
    // What the codecs allocated is free now; give the pages back rather than keep them for the next clip.
    ::malloc_trim(0);
    log().info("movie: FFmpeg libraries unloaded");
}

}  // namespace

Use::Use() {
    std::lock_guard lock(loading);
    ++users;
    if (!tried) {
        tried = true;
        if (loadAll()) {
            functions.av_log_set_level(AV_LOG_ERROR);
            loaded.store(true, std::memory_order_release);
        }
    }
    ok_ = loaded.load(std::memory_order_relaxed);
}

Use::~Use() {
    std::uint64_t end = 0;
    {
        std::lock_guard lock(loading);
        if (--users != 0 || !loaded.load(std::memory_order_relaxed)) return;
        end = ++lastEnd;
    }
    if (!platform::hasRuntime()) return;
    platform::runtime().loop().post([end] {
        auto& loop = platform::runtime().loop();
        loop.schedule(ClockKind::uptime, platform::clockSeconds(ClockKind::uptime) + unloadDelay,
                      [end] { unloadIfUnused(end); });
    });
}

bool isLoaded() { return loaded.load(std::memory_order_acquire); }

const Functions& fn() { return functions; }

}  // namespace platform::ffmpeg
