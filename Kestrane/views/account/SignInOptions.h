#pragma once
// The sign-in choices bound to the account, embedded wherever the owner can sign in (the account and alerts
// sheets, onboarding, the web vault). It runs the chosen flow on the account and shows the sentence a
// failed flow answers, until the next flow ends. A successful sign-in publishes the account's session; the
// embedding view decides what replaces the choices.
//
// One flow at a time: while one runs the block is disabled. Apple's sheet is the authoriser's; the block
// turns busy only once it has closed, while the credential goes to the service. Main actor.
#include <memory>

#include "Kestrane/account/Account.h"
#include "platform/system/AppleIDAuthorization.h"
#include "platform/ui/View.h"

namespace vestagon {

struct SignInOptions {
    std::shared_ptr<Account> account;
    /// Asks for the Apple ID; none: the platform's authoriser.
    std::shared_ptr<platform::AppleIDAuthorizing> apple = nullptr;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

/// Sign in with Apple is offered unless the Info file's "VestagonDistribution" is "direct"; read once per run.
bool offersAppleSignIn();
/// The next offersAppleSignIn() reads the Info file again (tests).
void resetAppleSignInOfferForTesting();

}  // namespace vestagon
