#pragma once
// Where the web service and the product's pages are, and the one way the account's clients send a request.
//
// The base URL comes from the Info file's "AlertsBaseURL". It counts only when it is an https address, or an
// http address of this computer's loopback interface (tests and the local demo service): a bearer token never
// travels in the clear. Anything else falls back on the product's site. Every route is appended to the base
// URL as path components ("api/auth/apple" adds "api", "auth" and "apple").
//
// The values are computed once, on first use, and kept for the run. Main actor.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/Data.h"
#include "platform/net/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/runtime/Task.h"

namespace vestagon {

/// The product's site: the default base URL and the home of the terms, privacy and support pages.
inline constexpr std::string_view productSite = "https://vestagon.app/";

const platform::URL& serviceBaseURL();
/// "GoogleClientID" when it is a non-empty text, unchanged; none otherwise (Google sign-in is then not offered).
const std::optional<std::string>& googleClientID();
const platform::URL& termsURL();
const platform::URL& privacyURL();
const platform::URL& supportURL();

/// The base URL that an "AlertsBaseURL" value gives (none, empty, unparsable, or neither https nor loopback
/// http: the product's site).
platform::URL baseURLFrom(const std::optional<std::string>& configured);
/// The route appended to `base` as path components.
platform::URL serviceRoute(const platform::URL& base, std::string_view route);

/// Computes the values again from the current Info dictionary (tests).
void resetServiceEndpointForTesting();

/// One request through the shared URL session: the HTTP status and the body, or none when no HTTP answer
/// came (no connection, time-out, cancelled).
using ServiceAnswer = std::optional<std::pair<int, platform::Data>>;
platform::Async<ServiceAnswer> sendToService(platform::URLRequest request);

}  // namespace vestagon
