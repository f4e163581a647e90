// The set-up road on the client's side: a one-time set-up address asked of the service, checked against
// the service's own address as it is written, remembered as a set-up under way, and opened in the browser.
// The address carries a one-time secret: it is never logged.
#include "Kestrane/vault/VaultProblems.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/foundation/Json.h"

namespace vestagon {

namespace {

// A link's parts exactly as written: no case folding, no default port dropped, no escapes decoded.
struct WrittenLink {
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::optional<std::string> port;
    std::string path;
    std::optional<std::string> fragment;
};

WrittenLink splitLink(std::string_view text) {
    WrittenLink link;
    if (auto hash = text.find('#'); hash != std::string_view::npos) {
        link.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (auto query = text.find('?'); query != std::string_view::npos) text = text.substr(0, query);
    auto colon = text.find(':');
    auto slash = text.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        link.scheme = std::string(text.substr(0, colon));
        text = text.substr(colon + 1);
    }
    if (text.substr(0, 2) == "//") {
        text = text.substr(2);
        auto end = text.find('/');
        std::string_view authority = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
        auto portColon = authority.rfind(':');
        if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
            link.port = std::string(authority.substr(portColon + 1));
            authority = authority.substr(0, portColon);
        }
        link.host = std::string(authority);
    }
    link.path = std::string(text);
    return link;
}

}  // namespace

bool WebVault::acceptsSetupLink(std::string_view text) const {
    WrittenLink link = splitLink(text);
    const platform::URL& service = c_.serviceURL;
    std::optional<std::string> servicePort;
    if (auto port = service.port()) servicePort = std::to_string(*port);
    return link.scheme == service.scheme() && link.host == service.host() && link.port == servicePort &&
           link.path == "/vault/setup" && link.fragment && !link.fragment->empty() &&
           (link.scheme == "https" || link.host == "localhost" || link.host == "127.0.0.1");
}

platform::Async<std::optional<std::string>> WebVault::requestSetupLink() {
    auto self = shared_from_this();
    auto token = c_.account && c_.account->canUseService() ? c_.account->token() : std::nullopt;
    if (!token) co_return std::string(VaultProblems::signInFirst);
    auto request = postJSON("POST", "setup-link", std::nullopt, *token);
    auto answer = co_await request;

    std::optional<platform::URL> address;
    if (answer.status == 200 && answer.data) {
        auto json = platform::Json::parse(answer.data->begin(), answer.data->end(), nullptr, false);
        auto text = json.is_discarded() ? platform::JsonRead<std::string>{} : platform::readString(json, "url");
        if (text && acceptsSetupLink(*text)) address = platform::URL::parse(*text);
    }
    if (!address) co_return VaultProblems::problemText(answer.status, answer.data);

    setupStarted.set(true);
    c_.defaults->setBool("vault.setupStarted", true);
    const bool opened = openURL ? openURL(*address) : (c_.browser && c_.browser(*address));
    if (!opened) co_return std::string("Couldn't open your browser. Try again.");
    co_return std::nullopt;
}

}  // namespace vestagon
