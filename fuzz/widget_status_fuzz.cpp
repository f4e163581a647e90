// The status record the widget reads from the shared suite.
#include <cstdlib>

#include "fuzz/FuzzScratch.h"
#include "shared/WidgetStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto status = vestagon::WidgetStatus::fromJSON(fuzzing::text(data, size));
    if (!status) return 0;
    auto once = status->json();
    auto again = vestagon::WidgetStatus::fromJSON(once);
    if (!again || again->json() != once) std::abort();
    return 0;
}
