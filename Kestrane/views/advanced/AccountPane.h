#pragma once
// The account pane: AccountPaneLayout bound to the account, the vault and the stored agreement, with the
// name field for this computer, the sign-in sheet, the deletion confirmation and the owner-proof gate.
//
// Signing out needs the owner proof only while the guard is on; deleting the account always needs it, after
// the confirmation. The name field keeps at most 40 user-perceived characters, stores the name on Return
// (then shows it as stored) and when it goes away. Its view state (the sheet, the dialog, the waiting owner
// action, the field's text) starts afresh each time the pane is built. Main actor.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/views/account/AccountPaneLayout.h"
#include "Kestrane/views/advanced/DashboardWording.h"
#include "platform/foundation/Defaults.h"
#include "platform/net/URL.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/ui/View.h"

namespace vestagon {

/// What the account pane shows of the account and the vault, as they hold it now.
struct AccountFacts {
    /// None: nobody is signed in.
    std::optional<std::string> email = std::nullopt;
    /// "Apple", "Google" or "email".
    std::string providerLabel = {};
    bool deletionPending = false;
    VaultFacts vault = {};
};

/// The layout's state: the facts worded, and the agreement stored in `defaults`.
AccountPaneState accountPaneState(const AccountFacts& facts, const platform::Defaults& defaults);

/// `content` with the deletion confirmation bound to `shown`: its destructive "Delete account" calls
/// `confirmed`; the dialog's Cancel and its dismissal only close it.
platform::ui::View withDeletionDialog(const platform::ui::View& content, platform::ui::Binding<bool> shown,
                                      std::function<void()> confirmed);

struct AccountPane {
    struct Sources {
        /// Any change these announce re-renders the pane.
        std::vector<platform::ObservableObject*> observed = {};
        std::function<AccountFacts()> facts = nullptr;
        /// Holds the agreement record and this computer's stored name ("device.name").
        std::shared_ptr<platform::Defaults> defaults = nullptr;
        std::function<void()> signOut = nullptr;
        /// Deletes the account; runs on in a task of its own once started.
        std::function<platform::Async<void>()> deleteAccount = nullptr;
        /// The web service's base address, read when the vault page is asked for.
        std::function<platform::URL()> serviceURL = nullptr;
        /// The sign-in sheet's content (framed by the pane sheet).
        std::function<platform::ui::View()> signInSheet = nullptr;
    };

    Sources sources;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;

    static constexpr int longestName = 40;
};

}  // namespace vestagon
