// The set-up road on the client's side: a one-time set-up address asked of the service, parsed once, checked
// against the service's own address, remembered as a set-up under way, and opened in the browser.
// The address carries a one-time secret: it is never logged.
#include "Kestrane/vault/VaultProblems.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Json.h"

namespace vestagon {

bool WebVault::acceptsSetupLink(std::string_view text) const { return setupAddress(text).has_value(); }

std::optional<platform::URL> WebVault::setupAddress(std::string_view text) const {
    // The parts checked are those of the very URL that is opened. Whatever parsers may read differently (a
    // backslash, a user or password before the host) is refused, and so are escapes in the path.
    if (text.find('\\') != std::string_view::npos) return std::nullopt;
    auto link = platform::URL::parse(text);
    if (!link) return std::nullopt;
    const platform::URL& service = c_.serviceURL;
    auto fragment = link->fragment();
    const std::string scheme = link->scheme();
    const std::string host = link->host();
    const bool accepted = scheme == service.scheme() && host == service.host() && link->port() == service.port() &&
                          !link->hasUserInfo() && link->path() == "/vault/setup" && fragment && !fragment->empty() &&
                          (scheme == "https" || host == "localhost" || host == "127.0.0.1");
    if (!accepted) return std::nullopt;
    return link;
}

platform::Async<std::optional<std::string>> WebVault::requestSetupLink() {
    auto self = shared_from_this();
    auto token = c_.account && c_.account->canUseService() ? c_.account->token() : std::nullopt;
    if (!token) co_return std::string(VaultProblems::signInFirst);
    auto request = postJSON("POST", "setup-link", std::nullopt, *token);
    auto answer = co_await request;

    // Read off the main thread: however large the service's answer, no unlock waits behind its parse.
    auto reading = platform::onWorker([answer]() -> std::optional<std::string> {
        if (answer.status != 200 || !answer.data) return std::nullopt;
        auto json = platform::parseJson(platform::stringFrom(*answer.data));
        return json ? platform::readString(*json, "url").value : std::nullopt;
    });
    auto text = co_await reading;
    std::optional<platform::URL> address;
    if (text) address = setupAddress(*text);
    if (!address) {
        auto problem = problemOf(std::move(answer));
        co_return co_await problem;
    }

    setupStarted.set(true);
    c_.defaults->setBool("vault.setupStarted", true);
    platform::Future<bool> opening;
    if (openURL)
        opening.resolve(openURL(*address));
    else if (c_.browser)
        c_.browser(*address, [opening](bool started) mutable { opening.resolve(started); });
    else
        opening.resolve(false);
    const bool opened = co_await opening;
    if (!opened) co_return std::string("Couldn't open your browser. Try again.");
    co_return std::nullopt;
}

}  // namespace vestagon
