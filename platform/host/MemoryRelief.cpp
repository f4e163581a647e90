#include "platform/host/MemoryRelief.h"

#include <malloc.h>

#include <QThreadPool>
#include <QTimer>

#include "platform/runtime/Runtime.h"

namespace platform::host {

namespace {
bool trimPending = false;
}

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
    });
}

}  // namespace platform::host
