// Identifiers read from files, names and answers.
#include <cstdlib>

#include "fuzz/FuzzScratch.h"
#include "platform/foundation/UUID.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto id = platform::UUID::parse(fuzzing::text(data, size));
    if (!id) return 0;
    if (platform::UUID::parse(id->uuidString()) != id || platform::UUID::parse(id->lowercased()) != id) std::abort();
    return 0;
}
