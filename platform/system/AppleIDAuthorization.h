#pragma once
// Sign in with an Apple ID: a request (scopes and a nonce) goes to an authoriser, which answers a credential
// or an authorization error with the platform's numbers (1001: the person cancelled).
//
// Linux has no Apple ID authorisation: the live authoriser says it is not available (so the way is not
// offered), and answers at once with error 1000 (unknown) if it is asked anyway. Tests script answers. Main actor.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/runtime/Task.h"

namespace platform {

struct AppleIDRequest {
    std::vector<std::string> scopes;  // "email", "fullName"
    std::string nonce;                // the hashed nonce the identity token will carry
};

struct AppleIDCredential {
    bool isAppleIDCredential = true;  // false: some other kind of credential
    std::optional<Data> identityToken;
    std::optional<Data> authorizationCode;
};

struct AuthorizationError {
    static constexpr int unknown = 1000;
    static constexpr int canceled = 1001;
    int code = unknown;
};

using AppleIDOutcome = std::variant<AppleIDCredential, AuthorizationError>;

class AppleIDAuthorizing {
public:
    virtual ~AppleIDAuthorizing() = default;
    /// Whether a request can succeed here at all.
    virtual bool isAvailable() const { return true; }
    virtual Async<AppleIDOutcome> authorize(AppleIDRequest request) = 0;
};

/// The live authoriser: not available on Linux.
std::shared_ptr<AppleIDAuthorizing> makeAppleIDAuthorizer();

}  // namespace platform
