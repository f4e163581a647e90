#pragma once
// The account's routes of the loopback web service: sign-in (Apple, Google, the e-mailed link), deletion,
// terms, features, push, and a stand-in for Google's token endpoint ("/token").
//
// Each sign-in route refuses a body whose keys are not exactly the route's own plus the terms fields
// (400 "bad_body"). The e-mailed link is not mailed: its token is "link-" followed by the request's state,
// made a session at once, and signInLinkFor() gives the link the mail would carry. Deletion answers 200 also
// for a token whose account is gone, as the real service does, so the program's retries end. Features answer
// every switch on for a known session and none without one. The token endpoint takes a code made by
// googleCodeFor(challenge) and checks that SHA-256 of the verifier, base64url, is that challenge (S256).
#include <string>

#include "tests/support/FakeWebService.h"

namespace testsupport {

void addAccountRoutes(FakeWebService& service);

/// "vestagon://signed-in?t=link-<state>&s=<state>" for a recorded "api/verify-start" request.
std::string signInLinkFor(const FakeWebService::Request& verifyStart);
/// The code Google's page would hand back for an authorization URL with this challenge.
std::string googleCodeFor(const std::string& challenge);

}  // namespace testsupport
