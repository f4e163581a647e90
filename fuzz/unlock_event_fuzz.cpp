// One unlock record as state.json keeps it, and what the views ask of it once read.
#include <cstdlib>

#include "Kestrane/core/UnlockEvent.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = platform::parseJson(fuzzing::text(data, size));
    if (!json) return 0;
    auto event = vestagon::UnlockEvent::fromJson(*json);
    if (!event) return 0;
    (void)event->files();
    (void)event->otherOpenings();
    (void)event->headlinePhoto();
    (void)event->clipFollowsPhoto();
    (void)event->nextPhotoNumber();
    platform::Json once = event->toJson();
    auto again = vestagon::UnlockEvent::fromJson(once);
    if (!again || platform::dump(again->toJson()) != platform::dump(once)) std::abort();
    return 0;
}
