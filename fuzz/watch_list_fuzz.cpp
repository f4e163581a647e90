// watch-list.json as the last run, or a hand, left it.
#include <cstdlib>

#include "Kestrane/extras/WatchList.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t dropped = 0;
    auto targets = vestagon::WatchList::decode(fuzzing::text(data, size), &dropped);
    if (!targets) return 0;
    std::string once = vestagon::WatchList::encode(*targets);
    auto again = vestagon::WatchList::decode(once, &dropped);
    if (!again || dropped != 0 || vestagon::WatchList::encode(*again) != once) std::abort();
    return 0;
}
