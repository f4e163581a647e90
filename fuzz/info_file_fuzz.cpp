// The Info file beside the program, read for the version, the service base and the other build settings.
#include "fuzz/FuzzScratch.h"
#include "platform/foundation/Bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = platform::parseJson(fuzzing::text(data, size));
    if (!json) return 0;
    platform::Bundle bundle(*json);
    (void)bundle.identifier();
    (void)bundle.shortVersion();
    (void)bundle.buildNumber();
    for (const char* key : {"AlertsBaseURL", "GoogleClientID", "VestagonDistribution", "VestagonSupportAddress"})
        (void)bundle.string(key);
    return 0;
}
