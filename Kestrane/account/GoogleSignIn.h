#pragma once
// A Google ID token for the account's sign-in with Google: the OAuth 2.0 authorization-code flow for
// installed programs with a PKCE proof (S256). The person signs in on Google's page in the default browser;
// Google sends the browser back to the callback scheme (the client id's labels in reverse order) with a
// one-time code, and the code is exchanged at the token endpoint for the ID token. Nothing else of Google's
// answer is used or kept.
//
// A sign-in ends as cancelled when the page is not finished within 600 s, when a newer sign-in starts, and
// when the owner cancels it, so a caller never waits for ever. A random draw that fails ends the sign-in with
// an error before anything is opened. Main actor.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/account/ServiceEndpoint.h"
#include "platform/net/URL.h"
#include "platform/system/WebAuthentication.h"

namespace vestagon {

/// The outcome of one sign-in: a token, a silent end (cancelled, closed, replaced), or a failure with its
/// error number (a URL error, a web authentication error, or -1 for a body that is no JSON).
struct [[nodiscard]] GoogleOutcome {
    enum class Kind { token, none, failed };
    Kind kind = Kind::none;
    std::string idToken;
    int error = 0;

    static GoogleOutcome token(std::string t) { return {Kind::token, std::move(t), 0}; }
    static GoogleOutcome none() { return {Kind::none, {}, 0}; }
    static GoogleOutcome failed(int code) { return {Kind::failed, {}, code}; }
    bool operator==(const GoogleOutcome&) const = default;
};

/// The per-sign-in values.
struct PKCEValues {
    std::string verifier;   // 48 random bytes, base64url: 64 characters
    std::string challenge;  // base64url(SHA-256(verifier)): 43 characters
    std::string state;      // 24 random bytes, base64url: 32 characters
};

/// The client id's labels in reverse order, empty labels dropped ("a.b.c" → "c.b.a").
std::string googleCallbackScheme(std::string_view clientID);
/// The callback scheme followed by ":/oauth2redirect".
std::string googleRedirectURI(std::string_view clientID);
/// Fresh values; none when a random draw failed.
std::optional<PKCEValues> makePKCEValues();
/// The authorization URL with its eight query items in their fixed order.
platform::URL googleAuthorizationURL(const platform::URL& endpoint, std::string_view clientID,
                                     const PKCEValues& values);
/// Every byte outside ASCII letters, digits and "-._~" as "%XX".
std::string formEscape(std::string_view value);
/// The token request's body: the five pairs, each value escaped.
std::string googleTokenBody(std::string_view code, std::string_view clientID, const PKCEValues& values);
/// The code of a callback whose first "state" matches; none when the state or the code is missing or wrong.
std::optional<std::string> googleCallbackCode(const std::string& callbackURL, std::string_view state);

class GoogleSignIn : public std::enable_shared_from_this<GoogleSignIn> {
public:
    using Transport = std::function<platform::Async<platform::URLResult>(platform::URLRequest)>;

    struct Endpoints {
        platform::URL authorization;  // path "/o/oauth2/v2/auth"
        platform::URL token;          // path "/token"
    };
    static Endpoints googleEndpoints();

    explicit GoogleSignIn(Endpoints endpoints = googleEndpoints(), Transport transport = nullptr);

    /// Runs one sign-in for `clientID`. A newer call ends this one with none.
    platform::Async<GoogleOutcome> idToken(std::string clientID);
    /// Ends the sign-in waiting for its page (the owner gave up on it): it answers none.
    void cancel();

    static constexpr double pageTimeLimit = 600;

private:
    Endpoints endpoints_;
    Transport transport_;
    std::shared_ptr<platform::WebAuthenticationSession> session_;
    std::uint64_t generation_ = 0;
};

}  // namespace vestagon
