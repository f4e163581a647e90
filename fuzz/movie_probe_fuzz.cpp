// A recorded clip's file as the probe reads it before an upload.
#include "fuzz/FuzzScratch.h"
#include "platform/media/MovieProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto file = fuzzing::scratch() / "clip.mov";
    fuzzing::writeInput(file, data, size);
    (void)platform::probeMovie(file);
    return 0;
}
