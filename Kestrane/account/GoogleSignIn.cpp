// Google sign-in: the PKCE values, the authorization URL, the callback and the code exchange.
#include "Kestrane/account/GoogleSignIn.h"

#include <cctype>
#include <utility>
#include <vector>

#include "Kestrane/account/QueryItems.h"
#include "Kestrane/account/ServiceRequests.h"
#include "platform/foundation/Json.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/runtime/After.h"
#include "platform/security/Crypto.h"

namespace vestagon {

namespace {

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

/// The token endpoint's answer: its "id_token", or why there is none.
GoogleOutcome tokenFromAnswer(const std::string& body) {
    auto json = platform::parseJson(body);
    if (!json) return GoogleOutcome::failed(platform::URLError::cannotParseResponse);
    auto token = platform::readString(*json, "id_token");
    if (!json->is_object() || !token) return GoogleOutcome::failed(platform::URLError::badServerResponse);
    return GoogleOutcome::token(*token);
}

}  // namespace

std::string googleCallbackScheme(std::string_view clientID) {
    std::vector<std::string_view> labels;
    while (true) {
        auto dot = clientID.find('.');
        auto label = clientID.substr(0, dot);
        if (!label.empty()) labels.push_back(label);
        if (dot == std::string_view::npos) break;
        clientID = clientID.substr(dot + 1);
    }
    std::string scheme;
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        if (!scheme.empty()) scheme += '.';
        scheme += *it;
    }
    return scheme;
}

std::string googleRedirectURI(std::string_view clientID) { return googleCallbackScheme(clientID) + ":/oauth2redirect"; }

std::optional<PKCEValues> makePKCEValues() {
    auto verifierBytes = platform::crypto::randomBytes(48);
    auto stateBytes = platform::crypto::randomBytes(24);
    if (!verifierBytes || !stateBytes) return std::nullopt;
    PKCEValues values;
    values.verifier = base64URL(*verifierBytes);
    values.challenge = base64URL(sha256Digest(values.verifier));
    values.state = base64URL(*stateBytes);
    platform::secureWipe(*verifierBytes);
    return values;
}

platform::URL googleAuthorizationURL(const platform::URL& endpoint, std::string_view clientID,
                                     const PKCEValues& values) {
    return endpoint.withQueryItems({
        {"client_id", std::string(clientID)},
        {"redirect_uri", googleRedirectURI(clientID)},
        {"response_type", "code"},
        {"scope", "openid email"},
        {"code_challenge", values.challenge},
        {"code_challenge_method", "S256"},
        {"state", values.state},
        {"prompt", "select_account"},
    });
}

std::string formEscape(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (c < 0x80 && unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    return out;
}

std::string googleTokenBody(std::string_view code, std::string_view clientID, const PKCEValues& values) {
    const std::pair<std::string_view, std::string> pairs[] = {
        {"code", std::string(code)},
        {"client_id", std::string(clientID)},
        {"redirect_uri", googleRedirectURI(clientID)},
        {"grant_type", "authorization_code"},
        {"code_verifier", values.verifier},
    };
    std::string body;
    for (const auto& [name, value] : pairs) {
        if (!body.empty()) body += '&';
        body += name;
        body += '=';
        body += formEscape(value);
    }
    return body;
}

std::optional<std::string> googleCallbackCode(const std::string& callbackURL, std::string_view state) {
    auto items = queryItemsOf(callbackURL);
    auto gotState = firstQueryItem(items, "state");
    if (!gotState || !*gotState || **gotState != state) return std::nullopt;
    auto code = firstQueryItem(items, "code");
    if (!code || !*code) return std::nullopt;
    return **code;
}

GoogleSignIn::Endpoints GoogleSignIn::googleEndpoints() {
    return {*platform::URL::parse("https://accounts.google.com/o/oauth2/v2/auth"),
            *platform::URL::parse("https://oauth2.googleapis.com/token")};
}

GoogleSignIn::GoogleSignIn(Endpoints endpoints, Transport transport)
    : endpoints_(std::move(endpoints)), transport_(std::move(transport)) {
    if (!transport_)
        transport_ = [](platform::URLRequest request) -> platform::Async<platform::URLResult> {
            auto session = platform::URLSession::shared();
            co_return co_await session->data(std::move(request));
        };
}

void GoogleSignIn::cancel() {
    if (auto waiting = std::exchange(session_, nullptr)) waiting->cancel();
}

platform::Async<GoogleOutcome> GoogleSignIn::idToken(std::string clientID) {
    auto self = shared_from_this();
    auto values = makePKCEValues();
    if (!values) co_return GoogleOutcome::failed(platform::URLError::unknown);
    std::string scheme = googleCallbackScheme(clientID);
    auto url = googleAuthorizationURL(endpoints_.authorization, clientID, *values);

    // A sign-in still waiting for its page ends with none.
    if (auto older = std::exchange(session_, nullptr)) older->cancel();
    std::uint64_t mine = ++generation_;

    struct Ended {
        std::optional<std::string> url;
        std::optional<platform::WebAuthenticationError> error;
    };
    platform::Future<Ended> ended;
    platform::WebAuthenticationSession::Completion completion =
        [ended](std::optional<std::string> callback, std::optional<platform::WebAuthenticationError> error) mutable {
            ended.resolve(Ended{std::move(callback), error});
        };
    session_ = platform::makeWebAuthenticationSession(url, scheme, std::move(completion));
    auto session = session_;
    session->start();
    auto endPage = [mine](GoogleSignIn& signIn) {
        if (signIn.generation_ == mine && signIn.session_) signIn.session_->cancel();
    };
    auto limit = platform::after(pageTimeLimit, platform::weakly(self, endPage));
    Ended end = co_await ended;
    limit.cancel();

    if (end.error == platform::WebAuthenticationError::canceledLogin) co_return GoogleOutcome::none();
    if (end.error) co_return GoogleOutcome::failed(static_cast<int>(*end.error));
    if (!end.url) co_return GoogleOutcome::none();
    auto code = googleCallbackCode(*end.url, values->state);
    if (!code) co_return GoogleOutcome::failed(platform::URLError::userAuthenticationRequired);

    platform::URLRequest request(endpoints_.token);
    request.httpMethod = "POST";
    request.timeoutInterval = 60;
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.httpBody = platform::dataFrom(googleTokenBody(*code, clientID, *values));
    platform::secureWipe(values->verifier);
    auto transport = transport_;
    auto result = co_await transport(std::move(request));
    if (result.error) co_return GoogleOutcome::failed(result.error->code);
    if (!result.response || result.response->statusCode != 200)
        co_return GoogleOutcome::failed(platform::URLError::badServerResponse);
    // Read off the main thread, as the service's answers are: no unlock waits behind its parse.
    auto reading = platform::onWorker([body = platform::stringFrom(result.data)] { return tokenFromAnswer(body); });
    auto outcome = co_await reading;
    co_return outcome;
}

}  // namespace vestagon
