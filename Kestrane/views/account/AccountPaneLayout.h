#pragma once
// The account pane of the advanced window as a pure layout: the signed-in account (or "Sign in"), the web
// vault's state word, this computer's name with the field the pane supplies, the account actions (or the
// note of a deletion under way), and the line recording the owner's agreement to the terms. It reads
// nothing else and only calls its actions.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Defaults.h"
#include "platform/ui/View.h"

namespace vestagon {

struct AccountPaneState {
    /// None: nobody is signed in.
    std::optional<std::string> email = std::nullopt;
    /// The line under the e-mail ("Signed in with Google").
    std::optional<std::string> provider = std::nullopt;
    /// The web vault's state word.
    std::string vault;
    /// The agreement line (agreedLine); none when no agreement is recorded.
    std::optional<std::string> agreed = std::nullopt;
    bool deleting = false;

    bool operator==(const AccountPaneState&) const = default;
};

struct AccountPaneLayout {
    struct Actions {
        std::function<void()> signIn;
        std::function<void()> openVault;
        std::function<void()> signOut;
        /// "Delete account": asks to confirm the deletion.
        std::function<void()> deleteAccount;
    };

    AccountPaneState state;
    Actions actions;
    /// The editor of the computer's display name.
    platform::ui::View nameField;

    platform::ui::View body() const;
};

/// "You agreed to the terms (version <version>) on <long date, short time>."; none when either is missing.
/// The version is used as it is, also when empty.
std::optional<std::string> agreedLine(const std::optional<std::string>& version, std::optional<platform::Date> at);
/// The line of the stored agreement: "agreement.version", and "agreement.at" (seconds since 1970) when above 0.
std::optional<std::string> agreedLine(const platform::Defaults& defaults);

}  // namespace vestagon
