#pragma once
// The account sheet as a pure layout: the headline, the sign-in choices (supplied by the caller) or the
// signed-in card, this computer's name, the appearance picker, the agreement line, the links card, and the
// account actions (sign-out and deletion, or the card of a deletion under way). Nothing here reads the
// account or the disk; the controls only call their actions.
#include <functional>
#include <optional>
#include <string>

#include "Kestrane/design/Appearance.h"
#include "platform/ui/View.h"

namespace vestagon {

struct AccountLayout {
    struct State {
        /// The session's e-mail; none while signed out.
        std::optional<std::string> email = std::nullopt;
        /// "Apple", "Google" or "email".
        std::string providerLabel;
        bool deletionPending = false;
        /// The text of the name field, and the computer's name shown when it is empty.
        std::string deviceName;
        std::string computerName;
        Appearance appearance = Appearance::system;
        /// The agreement line; none when no agreement is recorded.
        std::optional<std::string> agreed = std::nullopt;
        std::string termsURL;
        std::string privacyURL;
        std::string supportURL;
    };
    struct Actions {
        /// Each change of the name field.
        std::function<void(std::string)> editName;
        /// Return in the name field.
        std::function<void()> submitName;
        /// The name section appeared, and went (the sheet closed).
        std::function<void()> nameShown;
        std::function<void()> nameGone;
        std::function<void(Appearance)> setAppearance;
        std::function<void()> signOut;
        /// "Delete account": asks to confirm.
        std::function<void()> deleteAccount;
    };

    State state;
    Actions actions;
    /// Shown in place of the signed-in card while signed out.
    platform::ui::View signIn;

    platform::ui::View body() const;

    static constexpr const char* deletingNote =
        "Vestagon keeps trying until your web vault data is gone, even if you quit it. Everything else keeps "
        "working meanwhile.";
};

}  // namespace vestagon
