// Dates as ISO 8601 texts: a text that reads writes a text that reads back to the same date.
#include <cstdlib>

#include "fuzz/FuzzScratch.h"
#include "platform/foundation/ISO8601.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto date = platform::parseISO8601(fuzzing::text(data, size));
    if (!date) return 0;
    std::string written = platform::iso8601(*date);
    auto back = platform::parseISO8601(written);
    if (!back || platform::iso8601(*back) != written) std::abort();
    return 0;
}
