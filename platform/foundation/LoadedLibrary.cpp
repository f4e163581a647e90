#include "platform/foundation/LoadedLibrary.h"

#include <dlfcn.h>
#include <malloc.h>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("libraries");
    return logger;
}

}  // namespace

LoadedLibrary::LoadedLibrary(Options options) : options_(std::move(options)) {}

bool LoadedLibrary::open() {
    for (const auto& soname : options_.sonames) {
        void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            log().error("libraries: {} unavailable, {} not loaded: {}", Public(options_.name), Public(soname),
                        Public(std::string(reason ? reason : "")));
            close();
            return false;
        }
        handles_.push_back(handle);
    }
    Find find = [this](const char* name) -> void* {
        for (void* handle : handles_)
            if (void* symbol = ::dlsym(handle, name)) return symbol;
        log().error("libraries: {} unavailable, function {} missing", Public(options_.name), Public(std::string(name)));
        return nullptr;
    };
    if (!options_.bind(find)) {
        close();
        return false;
    }
    log().info("libraries: {} loaded", Public(options_.name));
    return true;
}

void LoadedLibrary::close() {
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) ::dlclose(*it);
    handles_.clear();
}

void LoadedLibrary::closeIfUnused(std::uint64_t end) {
    {
        std::lock_guard lock(lock_);
        if (users_ != 0 || end != lastEnd_ || handles_.empty()) return;
        if (options_.beforeClose) options_.beforeClose();
        close();
    }
    // What the library allocated is free now; give the pages back rather than keep them for the next use.
    ::malloc_trim(0);
    log().info("libraries: {} unloaded", Public(options_.name));
}

bool LoadedLibrary::isLoaded() const {
    std::lock_guard lock(lock_);
    return !handles_.empty();
}

LoadedLibrary::Use::Use(LoadedLibrary& library) : library_(library) {
    std::lock_guard lock(library_.lock_);
    ++library_.users_;
    ok_ = !library_.handles_.empty() || library_.open();
}

LoadedLibrary::Use::~Use() {
    std::uint64_t end = 0;
    LoadedLibrary* library = &library_;
    {
        std::lock_guard lock(library->lock_);
        if (--library->users_ != 0 || library->handles_.empty() || library->options_.unloadDelay < 0) return;
        end = ++library->lastEnd_;
    }
    if (!platform::hasRuntime()) return;
    const double delay = library->options_.unloadDelay;
    platform::runtime().loop().post([library, end, delay] {
        auto& loop = platform::runtime().loop();
        loop.schedule(ClockKind::uptime, platform::clockSeconds(ClockKind::uptime) + delay,
                      [library, end] { library->closeIfUnused(end); });
    });
}

}  // namespace platform
