// URLs from settings, links and answers, and the ones built from them. Every URL made reads back as itself.
#include <cstdlib>

#include "fuzz/FuzzScratch.h"
#include "platform/net/URL.h"

namespace {

/// A URL's text parses back as the same URL; anything else is a fault.
void readsBack(const platform::URL& url) {
    auto again = platform::URL::parse(url.absoluteString());
    if (!again || !(*again == url)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [first, second] = fuzzing::split(fuzzing::text(data, size));
    auto url = platform::URL::parse(first);
    if (!url) return 0;
    readsBack(*url);
    (void)url->scheme();
    (void)url->host();
    (void)url->port();
    (void)url->path();
    (void)url->query();
    (void)url->fragment();
    (void)url->hasUserInfo();
    readsBack(url->appendingPathComponent(second));
    readsBack(url->withQueryItems({{std::string(second), std::string(second)}}));
    return 0;
}
