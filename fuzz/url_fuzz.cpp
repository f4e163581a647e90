// URLs from settings, links and answers, and the ones built from them.
#include "fuzz/FuzzScratch.h"
#include "platform/net/URL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [first, second] = fuzzing::split(fuzzing::text(data, size));
    auto url = platform::URL::parse(first);
    if (!url) return 0;
    (void)url->scheme();
    (void)url->host();
    (void)url->port();
    (void)url->path();
    (void)url->query();
    auto longer = url->appendingPathComponent(second);
    (void)platform::URL::parse(longer.absoluteString());
    auto queried = url->withQueryItems({{std::string(second), std::string(second)}});
    (void)platform::URL::parse(queried.absoluteString());
    return 0;
}
