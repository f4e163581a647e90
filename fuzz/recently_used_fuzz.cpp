// The desktop's recently-used list, written by every other program of the session.
#include "fuzz/FuzzScratch.h"
#include "platform/system/RecentlyUsedList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto file = fuzzing::scratch() / "recently-used.xbel";
    fuzzing::writeInput(file, data, size);
    (void)platform::readRecentlyUsed(file);
    return 0;
}
