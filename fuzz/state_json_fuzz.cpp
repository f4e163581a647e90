// state.json as the guard reads it at launch: whatever reads must write back and read the same again.
#include <cstdlib>

#include "Kestrane/core/SavedState.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vestagon::SavedStateReading reading;
    auto state = vestagon::SavedState::decode(fuzzing::text(data, size), &reading);
    if (!state) return 0;
    std::string once = state->encoded();
    auto again = vestagon::SavedState::decode(once);
    if (!again || again->encoded() != once) std::abort();
    return 0;
}
