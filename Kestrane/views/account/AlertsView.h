#pragma once
// The e-mail alerts sheet bound to the alert sender's switch, the account and the capture settings: the
// switch while someone is signed in, the sign-in choices while nobody is. Switching on never needs the
// owner; switching off while the guard is on goes through the owner proof, and the alerts stay on until it
// passes. A sign-in made while the sheet is up turns the alerts on. Every move of the switch first stores
// "alerts.touched", which the sender reads as the owner having chosen by hand.
//
// Shown as a sheet by the settings window's home list and the advanced window's dashboard. Main actor.
#include <memory>

#include "Kestrane/account/Account.h"
#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/capture/CaptureSettings.h"
#include "Kestrane/design/Appearance.h"
#include "platform/foundation/Defaults.h"
#include "platform/system/AppleIDAuthorization.h"
#include "platform/ui/View.h"

namespace vestagon {

struct AlertsView {
    /// None (no sender was made): the switch shows off and moving it changes nothing but "alerts.touched".
    std::shared_ptr<AlertSender> alerts;
    std::shared_ptr<Account> account;
    CaptureSettings* capture = nullptr;
    /// Holds "alerts.touched".
    std::shared_ptr<platform::Defaults> defaults;
    /// The program's appearance setting.
    AppearanceSetting* appearance = nullptr;
    /// Handed to the sign-in choices; none: the platform's authoriser.
    std::shared_ptr<platform::AppleIDAuthorizing> apple = nullptr;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
