#pragma once
// The live wiring of the account and its services, made once at launch by the program.
//
// The shared account becomes the URL sessions' token provider (background transfers attach its token when
// they start again) and withdraws the push registration through push sync; the live terms are refreshed; then
// push sync starts, then the feature flags. The neighbours that do not exist yet (the alert sender, the
// check-in watch, the vault) are reached through Account::hooks and PushSync::signingOut, which their
// builders set when they land.
//
// Main actor.
#include <functional>

namespace vestagon {

/// `guardOn` tells whether the guard is on (it chooses the terms sentence of a refused sign-in).
void startAccountServices(std::function<bool()> guardOn);

}  // namespace vestagon
