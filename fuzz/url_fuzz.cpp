// URLs from settings, links and answers, and the ones built from them. Every URL made reads back as itself, a
// plain URL, read without libcurl, reads as libcurl reads it, and a URL built from a plain one without libcurl is
// the one libcurl builds.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "platform/net/URL.h"
#include "platform/net/URLReading.h"

namespace {

/// When the text is plain, libcurl takes it as it is, with the same parts; anything else is a fault.
void plainAgreesWithLibcurl(std::string_view text) {
    auto plain = platform::readPlainURL(text);
    if (!plain) return;
    auto curl = platform::readURLWithLibcurl(text);
    if (!curl || *curl != *plain || plain->text != text) std::abort();
}

/// A URL's text parses back as the same URL, and libcurl agrees when it is plain; anything else is a fault.
void readsBack(const platform::URL& url) {
    auto again = platform::URL::parse(url.absoluteString());
    if (!again || !(*again == url)) std::abort();
    plainAgreesWithLibcurl(url.absoluteString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [first, second] = fuzzing::split(fuzzing::text(data, size));
    plainAgreesWithLibcurl(first);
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
    const std::vector<std::pair<std::string, std::string>> items{{std::string(second), std::string(second)}};
    auto appended = url->appendingPathComponent(second);
    auto queried = url->withQueryItems(items);
    readsBack(appended);
    readsBack(queried);
    // Built without libcurl from a plain URL, or by it: the same text either way (the URL itself when libcurl
    // builds nothing that reads back).
    const std::string& text = url->absoluteString();
    if (platform::appendPathWithLibcurl(text, second).value_or(text) != appended.absoluteString() ||
        platform::setQueryWithLibcurl(text, items).value_or(text) != queried.absoluteString())
        std::abort();
    return 0;
}
