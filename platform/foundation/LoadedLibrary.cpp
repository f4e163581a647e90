#include "platform/foundation/LoadedLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("libraries");
    return logger;
}

/// The files of the shared objects in the process now, each with whether it has thread-local storage.
std::map<std::string, bool> loadedObjects() {
    std::map<std::string, bool> objects;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name)
                (*static_cast<std::map<std::string, bool>*>(out))[info->dlpi_name] = info->dlpi_tls_modid != 0;
            return 0;
        },
        &objects);
    return objects;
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
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the dynamic section holds addresses as integers
            strings = reinterpret_cast<const char*>(at);
        }
    if (!strings) return false;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_NEEDED && std::string_view(strings + d->d_un.d_val).starts_with("libgobject-2.0.so"))
            return true;
    return false;
}

/// Keeps for good the libraries of the chain, loaded since `before`, that must not be unloaded: those that build
/// on GLib's objects (a type they registered stays registered in GLib, which is never unloaded, and must not
/// point into unmapped code), and with `threadLocals` those with thread-local storage. The libraries in `own`
/// still go.
void pinChainLibraries(const std::map<std::string, bool>& before, const std::vector<void*>& own, bool threadLocals) {
    for (const auto& [name, threadLocal] : loadedObjects()) {
        if (before.count(name)) continue;
        void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) continue;
        if (std::find(own.begin(), own.end(), handle) == own.end() &&
            ((threadLocals && threadLocal) || needsGObject(handle))) {
            if (void* pinned = ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) ::dlclose(pinned);
        }
        ::dlclose(handle);
    }
}

}  // namespace

LoadedLibrary::LoadedLibrary(Options options) : options_(std::move(options)) {}

bool LoadedLibrary::open() {
    const auto before = loadedObjects();
    for (const auto& soname : options_.sonames) {
        void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            log().error("libraries: {} unavailable, {} not loaded: {}", Public(options_.name), Public(soname),
                        Public(std::string(reason ? reason : "")));
            pinChainLibraries(before, handles_, options_.keepThreadLocalLibraries);
            close();
            return false;
        }
        handles_.push_back(handle);
    }
    pinChainLibraries(before, handles_, options_.keepThreadLocalLibraries);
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
    log().debug("libraries: {} loaded", Public(options_.name));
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
    closed();
}

void LoadedLibrary::closeNowIfUnused() {
    {
        std::lock_guard lock(lock_);
        if (users_ != 0 || handles_.empty()) return;
        if (options_.beforeClose) options_.beforeClose();
        close();
    }
    closed();
}

void LoadedLibrary::closed() {
    // What the library allocated is free now; give the pages back rather than keep them for the next use.
    ::malloc_trim(0);
    log().debug("libraries: {} unloaded", Public(options_.name));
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
