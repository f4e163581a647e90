#pragma once
// The screens and pages of other subsystems that the Settings root and its home view show, and the window
// actions they ask of the program. The root and the home view never build another subsystem's screen
// themselves: they call the maker here, made afresh at each showing. An unset maker shows an empty page
// (and an unset action does nothing), so the window still works while a subsystem is missing.
//
// The program fills one record in Kestrane/app/views/SettingsWindows.cpp (`settingsPages()`); tests hand in
// recording makers. Every maker is called on the main actor, while drawing: it builds a view, nothing more.
#include <functional>
#include <optional>

#include "Kestrane/core/ViewMode.h"
#include "platform/ui/View.h"

namespace vestagon {

struct SettingsPages {
    using Action = std::function<void()>;
    using Page = std::function<platform::ui::View()>;

    // ---- Screens of the Settings root -----------------------------------------------------------------
    /// The terms gate; it calls `done` once, after recording the agreement.
    std::function<platform::ui::View(Action done)> termsGate = {};
    /// The first-run onboarding, resuming at the fingerprint step when `resumeAtFingerprint`; it calls `finished`
    /// when the owner has gone through it.
    std::function<platform::ui::View(bool resumeAtFingerprint, Action finished)> onboarding = {};
    /// The screen that adds a missing secret answer; it calls `added` once the answer is saved.
    std::function<platform::ui::View(Action added)> addAnswer = {};
    /// The screen that replaces a secret answer that can't be read; it calls `added` once it is saved.
    std::function<platform::ui::View(Action added)> replaceAnswer = {};
    /// The advanced window's home screen at its first `pane`, with the action that switches to the simple
    /// view; `home` makes the home view for its Settings pane.
    std::function<platform::ui::View(MainPane pane, Action useSimpleView, Page home)> advancedRoot = {};

    // ---- Sheets of the home view (each wrapped in the Done frame by the home view) --------------------
    Page account = {};
    /// The e-mail alerts page, on the alert sender, the account and the capture settings.
    Page alerts = {};
    Page vault = {};
    Page capture = {};
    Page watchList = {};
    Page alarm = {};
    Page schedule = {};
    Page unlockLog = {};

    // ---- Blocks of the home view ----------------------------------------------------------------------
    /// The notice that the photos are shared with an organisation; none while they are not shared.
    std::function<std::optional<platform::ui::View>()> sharedWithNotice = {};
    /// Starts a problem report (on every call) and hands `show` the report sheet, given its close action, when
    /// one is needed: at once to review a crash, or once the mail message could not be opened.
    std::function<void(std::function<void(std::function<platform::ui::View(Action close)>)> show)> report = {};

    // ---- What the home view asks of the windows -------------------------------------------------------
    /// Shows the unlocks: the history window in the simple view, the unlocks pane in the advanced one.
    Action openUnlocks = {};
    /// Stores the advanced view mode and swaps the windows.
    Action useAdvancedView = {};
};

}  // namespace vestagon
