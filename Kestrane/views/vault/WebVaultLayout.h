#pragma once
// The web vault page as a pure layout: the title, the lead and the four explainer points, one state
// section (signed out with the sign-in choices, account being deleted, set-up, or saving), the problem line,
// the standing footnote, the company section while signed in, and the confirmation before leaving an
// organisation or withdrawing a join request. WebVaultView fills the State from the vault client, the
// account, the store and the capture settings, and holds the page's view state.
#include <functional>
#include <optional>
#include <string>

#include "Kestrane/views/vault/CompanySection.h"
#include "platform/ui/View.h"

namespace vestagon {

struct WebVaultLayout {
    using Leaving = CompanySection::Leaving;

    struct State {
        bool signedIn = false;
        bool deleting = false;
        bool isSetUp = false;
        /// WebVault::sharedWithWords.
        std::optional<std::string> sharedWithWords;
        long long retentionDays = 30;
        /// The service's vault page as an address bar shows it without its scheme ("vestagon.app/vault").
        std::string vaultAddress;
        /// The set-up request's sentence.
        std::optional<std::string> problem;
        // Set-up section.
        bool setupStarted = false;
        bool busy = false;
        std::string proofMethods;
        // Saving section.
        bool recordVideo = true;
        bool wantsUploads = false;
        /// The switch shows on (WebVault::isSaving).
        bool saving = false;
        /// The current keys list an organisation: the switch stays on and can't be moved.
        bool switchLocked = false;
        CompanySection::State company;
        /// The confirmation is up for this organisation or request.
        std::optional<Leaving> leaving;
    };
    struct Actions {
        std::function<void()> startSetUp;
        std::function<void(bool)> setSaving;
        std::function<void()> openVaultPage;
        std::function<void(Leaving)> chooseLeave;
        std::function<void()> joinWithCode;
        /// The confirmation's button.
        std::function<void(Leaving)> confirmLeave;
        /// The confirmation closed, with or without its button.
        std::function<void()> closeConfirmation;
    };

    State state;
    Actions actions;
    /// The sign-in choices shown while signed out.
    platform::ui::View signIn;

    platform::ui::View body() const;

    platform::ui::View setUpSection() const;
    platform::ui::View savingSection() const;
    /// The save switch's second line.
    static std::string saveSwitchNote(const std::optional<std::string>& sharedWithWords, bool wantsUploads);
    /// Point 2's title.
    static std::string whoCanOpen(const std::optional<std::string>& sharedWithWords);

private:
    platform::ui::View stateSection() const;
};

}  // namespace vestagon
