#pragma once
// The root of both main windows. It chooses the one screen the window shows from the terms agreement, the
// onboarding state and the owner's secrets (terms gate, onboarding, adding or replacing the secret answer,
// the repair screen, or the home screen), and whatever the screen it serves the turn-off request (in the
// advanced window; the home view does it in the simple one), the alert of a refused turn-on with its
// "Try again", and a refresh of the secret states and the live terms each time it comes on screen.
//
// Other subsystems' screens come from SettingsPages. Whether the unreadable answer may be replaced is a
// keychain question; the root asks it again only when an input of the choice changed or the secret states
// were refreshed, not at every drawing. Main actor.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kestrane/account/LiveTerms.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/views/settings/HomeView.h"
#include "Kestrane/views/settings/SettingsPages.h"
#include "platform/foundation/Defaults.h"
#include "platform/ui/View.h"

namespace vestagon {

enum class SettingsScreen { terms, onboarding, addAnswer, home, cantCheckSecrets, replaceAnswer };

/// The owner must agree to the terms (again) before anything else shows.
bool needsTerms(const std::optional<std::string>& agreedVersion, const std::optional<std::string>& liveVersion,
                const KestraneStore& store);
/// The screen the root shows; `canReplaceAnswer` is the store's answer, asked by the caller.
SettingsScreen settingsScreen(bool needsTerms, bool onboarded, const KestraneStore& store, bool canReplaceAnswer);
/// The same, asking the store (a keychain probe).
SettingsScreen settingsScreen(bool needsTerms, bool onboarded, const KestraneStore& store);

struct SettingsView {
    SettingsPages pages;
    /// None: the simple Settings window; a pane: the advanced window opened at that pane.
    std::optional<MainPane> advancedPane = std::nullopt;
    /// Switches the program to the simple view (advanced window only).
    std::function<void()> useSimpleView = nullptr;
    // The program's objects, set by the window makers.
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<LiveTerms> liveTerms;
    /// The standard defaults: "onboarded" and "agreement.version".
    std::shared_ptr<platform::Defaults> defaults;
    /// What the home view is built with, made each time it is drawn (required).
    std::function<HomeView::Parts()> homeParts = nullptr;

    static constexpr const char* onboardedKey = "onboarded";
    static constexpr const char* agreedVersionKey = "agreement.version";
    static constexpr const char* refusedTitle = "Vestagon is still off";
    static constexpr const char* useSimpleTitle = "Use the simple view";

    /// The simple Settings window's root.
    static SettingsView simple(SettingsPages pages);
    /// The advanced window's root at `pane`.
    static SettingsView advanced(SettingsPages pages, MainPane pane, std::function<void()> useSimpleView);

    /// The home view of this root, over its pages and parts.
    HomeView homeView() const;
    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
