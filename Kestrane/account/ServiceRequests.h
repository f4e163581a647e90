#pragma once
// What the sign-in requests share: the JSON POST that checks the owner's agreement to the current terms
// before sending and adds it to the body, the service's answer to a sign-in, the one sentence a sign-in view
// shows for it, and the random and digest helpers of the sign-in flows.
//
// Every random draw is checked: a helper that needs one answers none when the draw failed, and the flow that
// asked ends before sending anything. Nothing here logs. Main actor.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrane/account/LiveTerms.h"
#include "Kestrane/account/ServiceEndpoint.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/runtime/Task.h"

namespace vestagon {

/// The service's answer to a sign-in request.
struct AccountReply {
    std::optional<std::string> token;
    std::optional<std::string> email;
    std::optional<std::string> provider;
    std::optional<std::string> error;

    bool operator==(const AccountReply&) const = default;
};

/// A JSON object whose four keys are strings, missing or null; none when it is no object or a key holds
/// another type.
std::optional<AccountReply> decodeAccountReply(std::string_view body);

/// The HTTP status (0 when no HTTP answer came) and the answer record, when it read.
struct [[nodiscard]] ServiceOutcome {
    int status = 0;
    std::optional<AccountReply> reply;
};

using StringBody = std::map<std::string, std::string>;

/// `body` with "termsVersion", "acceptedAt" (ISO 8601, UTC, whole seconds) and "timeZone".
StringBody addTermsFields(StringBody body, std::string_view termsVersion, platform::Date acceptedAt,
                          std::string_view timeZone);

/// The sentence for a sign-in's outcome; `guardOn` chooses between the two sentences for "terms_changed".
std::string replyMessage(const std::optional<std::string>& error, int status, bool guardOn);

/// The identifier of the computer's current time zone ("Europe/Berlin"); "UTC" when none is known.
std::string currentTimeZoneIdentifier();

/// Standard base64 with "+" → "-", "/" → "_" and no "=".
std::string base64URL(const platform::Data& bytes);
/// 32 bytes from the secure random generator; none when the draw failed.
std::optional<platform::Data> makeNonce();
/// base64URL of makeNonce(): 43 characters; none when the draw failed.
std::optional<std::string> randomToken();
/// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view text);
/// The same digest as 32 raw bytes.
platform::Data sha256Digest(std::string_view text);

/// What postToService needs: the live terms (whose defaults hold the agreement), the base URL and the way out.
struct ServiceContext {
    std::shared_ptr<LiveTerms> terms;
    platform::URL baseURL;
    std::function<platform::Async<ServiceAnswer>(platform::URLRequest)> transport = sendToService;
    std::function<std::string()> timeZone = currentTimeZoneIdentifier;
};

/// Refreshes the terms (forced), refuses with 409 "terms_changed" without sending when the owner has not
/// agreed to the current version, else POSTs `body` with the agreement added as one JSON object of strings.
/// An answer "terms_changed" refreshes the terms once more before returning.
platform::Async<ServiceOutcome> postToService(ServiceContext context, std::string route, StringBody body);

}  // namespace vestagon
