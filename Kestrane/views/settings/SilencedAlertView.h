#pragma once
// The backstop page: whether the service sends the alert when the computer falls silent during an unlock,
// and whether the unlock's first photo travels with the check-in for that alert. Turning the backstop on
// never asks; switching it off, or changing the photo switch either way, asks for the owner proof while
// the guard is on. The values live in the check-in watch and its defaults. Main actor.
#include <memory>

#include "Kestrane/account/Account.h"
#include "Kestrane/alerts/AlertWatch.h"
#include "Kestrane/core/KestraneStore.h"
#include "platform/ui/View.h"

namespace vestagon {

struct SilencedAlertView {
    /// None: the program runs without a check-in watch; both switches show off and can't be changed.
    std::shared_ptr<AlertWatch> watch;
    std::shared_ptr<Account> account;
    std::shared_ptr<KestraneStore> store;

    static constexpr const char* backstopTitle = "Send the alert even if Vestagon is silenced";
    static constexpr const char* photoTitle = "Include the first photo in that alert";
    static constexpr const char* signInNote = "Sign in so Vestagon knows where to send it.";

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
