// The boundary read back from a stored alert body after a relaunch.
#include "Kestrane/alerts/AlertBody.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto file = fuzzing::scratch() / "alert.body";
    fuzzing::writeInput(file, data, size);
    (void)vestagon::readBoundary(file);
    return 0;
}
