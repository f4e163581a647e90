#include "platform/host/MemoryRelief.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>

#include <QThreadPool>
#include <QTimer>

#include "platform/runtime/Runtime.h"

namespace platform::host {

namespace {
bool trimPending = false;

/// The bounds of the main thread's stack mapping, {0, 0} when they cannot be read.
std::pair<std::uintptr_t, std::uintptr_t> mainStack() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (!line.ends_with("[stack]")) continue;
        const auto dash = line.find('-');
        return {std::stoull(line.substr(0, dash), nullptr, 16), std::stoull(line.substr(dash + 1), nullptr, 16)};
    }
    return {0, 0};
}

/// Gives back the main thread's stack pages well below the running frame: a window's deep layout and painting
/// wrote them once, and a guard at rest calls nowhere near as deep. What lies below the stack pointer is dead;
/// a later deep call is given fresh pages. Nothing on another thread.
void releaseDeepStack() {
    const auto [start, end] = mainStack();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here <= start || here >= end || here - start <= stackKeptBelowFrame) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t below = (here - stackKeptBelowFrame) & ~(page - 1);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the mapping's bounds come as numbers
    ::madvise(reinterpret_cast<void*>(start), below - start, MADV_DONTNEED);
}
}  // namespace

void keepHeapCompact() {
    ::mallopt(M_ARENA_MAX, heapArenas);
    ::mallopt(M_MMAP_THRESHOLD, mappedBlockBytes);
}

void restLightly() {
    // Qt converts and scales a large image in strips on its global pool, one thread per core: a window's
    // repaint would start eight threads a minute. One thread does the strips in turn, and ends a while after
    // its last strip, so that a guard at rest keeps no idle thread (nor its stack) for good.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(poolThreadExpiryMs);
    trimHeapSoon();
}

void trimHeapSoon() {
    if (trimPending) return;
    trimPending = true;
    QTimer::singleShot(0, [] {
        trimPending = false;
        ::malloc_trim(0);
        releaseDeepStack();
    });
}

}  // namespace platform::host
