#pragma once
// The onboarding offer of an account: the sign-in choices embedded unchanged and "Not now". A sign-in that
// completes while the offer is on screen switches the e-mail alerts on ("alerts.on") and calls `done`;
// "Not now" calls `done` and changes nothing.
#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace vestagon {

class Account;
class AlertSender;

struct AccountOfferView {
    std::function<void()> done;
    std::shared_ptr<Account> account;
    std::shared_ptr<AlertSender> alerts;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
