// The configured addresses of the web service and the product's site.
#include "Kestrane/account/ServiceEndpoint.h"

#include <arpa/inet.h>

#include <memory>

#include "platform/foundation/Bundle.h"
#include "platform/net/URLSession.h"

namespace vestagon {

namespace {

bool isLoopbackHost(std::string host) {
    if (host == "localhost") return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

platform::URL site(std::string_view path) {
    return *platform::URL::parse(std::string(productSite.substr(0, productSite.size() - 1)) + std::string(path));
}

struct Endpoint {
    platform::URL base = baseURLFrom(platform::Bundle::main().string("AlertsBaseURL"));
    std::optional<std::string> google = [] {
        auto id = platform::Bundle::main().string("GoogleClientID");
        return id && !id->empty() ? id : std::nullopt;
    }();
    platform::URL terms = site("/terms");
    platform::URL privacy = site("/privacy");
    platform::URL support = site("/support");
};

std::unique_ptr<Endpoint>& endpointSlot() {
    static std::unique_ptr<Endpoint> slot;
    return slot;
}

const Endpoint& endpoint() {
    auto& slot = endpointSlot();
    if (!slot) slot = std::make_unique<Endpoint>();
    return *slot;
}

}  // namespace

platform::URL baseURLFrom(const std::optional<std::string>& configured) {
    if (configured && !configured->empty()) {
        if (auto url = platform::URL::parse(*configured)) {
            if (url->scheme() == "https") return *url;
            if (url->scheme() == "http" && isLoopbackHost(url->host())) return *url;
        }
    }
    return *platform::URL::parse(productSite);
}

platform::URL serviceRoute(const platform::URL& base, std::string_view route) {
    return base.appendingPathComponent(route);
}

const platform::URL& serviceBaseURL() { return endpoint().base; }
const std::optional<std::string>& googleClientID() { return endpoint().google; }
const platform::URL& termsURL() { return endpoint().terms; }
const platform::URL& privacyURL() { return endpoint().privacy; }
const platform::URL& supportURL() { return endpoint().support; }

void resetServiceEndpointForTesting() { endpointSlot().reset(); }

platform::Async<ServiceAnswer> sendToService(platform::URLRequest request) {
    auto session = platform::URLSession::shared();
    auto result = co_await session->data(std::move(request));
    if (result.error || !result.response) co_return std::nullopt;
    co_return std::make_pair(result.response->statusCode, std::move(result.data));
}

}  // namespace vestagon
