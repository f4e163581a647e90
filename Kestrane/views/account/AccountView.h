#pragma once
// The account sheet bound to the account: the sign-in choices or the signed-in card, this computer's name
// (saved on Return and when the sheet closes, never per keystroke), the appearance choice, the agreement
// line and the links, with sign-out behind the owner proof while the guard is on and deletion always behind
// the confirmation and then the proof. Opened by the settings window's home list and the advanced window.
//
// The deletion runs in a task of its own: closing the sheet does not stop it. Main actor.
#include <memory>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/LiveTerms.h"
#include "Kestrane/design/Appearance.h"
#include "platform/foundation/Defaults.h"
#include "platform/system/AppleIDAuthorization.h"
#include "platform/ui/View.h"

namespace vestagon {

struct AccountView {
    std::shared_ptr<Account> account;
    std::shared_ptr<LiveTerms> liveTerms;
    /// Holds "device.name" and the agreement record.
    std::shared_ptr<platform::Defaults> defaults;
    /// The program's appearance setting.
    AppearanceSetting* appearance = nullptr;
    /// Handed to the sign-in choices; none: the platform's authoriser.
    std::shared_ptr<platform::AppleIDAuthorizing> apple = nullptr;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;

    static constexpr const char* confirmTitle = "Delete your Vestagon account?";
    static constexpr const char* confirmMessage =
        "Email alerts stop and you're signed out. Your web vault, its photos and videos, and any company sharing "
        "are deleted. Photos and videos on this computer stay until you delete them.";
};

}  // namespace vestagon
