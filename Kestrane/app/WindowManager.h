#pragma once
// The one owner of the program's windows: every window is made, kept (at most one per kind), brought
// forward and closed here. It switches between the two main windows of the two view modes, keeps the
// close rules of each kind (the guarded window's close ends the unlock in hand, the update check's close
// reports a decline, the alarm and update-required windows refuse the person's close), records whether the
// program is a regular one (a window is shown) or an accessory, and offers What's New at quiet moments.
//
// The root views of most kinds are built by other subsystems and come in through `Makers`; a kind whose
// maker is not set opens nothing and logs that once. Windows are made by a ManagedWindowMaker (the Qt host
// in the program, recording fakes in tests). Main actor only; the one-turn deferrals hold the manager weakly.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/ViewMode.h"
#include "platform/foundation/Defaults.h"
#include "platform/host/ManagedWindow.h"
#include "platform/ui/View.h"

namespace vestagon {

enum class WindowKind {
    settings,
    confirm,
    history,
    main,
    turnOnConfirm,
    quitCheck,
    updateCheck,
    updateRequired,
    report,
    whatsNew,
    alarm,
    vaultOffer,
    answer,
};
inline constexpr std::size_t windowKindCount = 13;

enum class ActivationPolicy { regular, accessory };

class WindowManager : public std::enable_shared_from_this<WindowManager> {
public:
    using Action = std::function<void()>;

    /// A What's New sheet ready to show.
    struct WhatsNewSheet {
        /// True for a version's sheet ("What's new in Vestagon <version>"), false for new features.
        bool isVersion = true;
        std::string version = {};
        /// The root, given the go action (it takes what asks for the chosen place) and the close action.
        std::function<platform::ui::View(std::function<void(Action requestPlace)> go, Action close)> root = {};
    };

    /// The root views other subsystems build. None: that kind of window opens nothing (logged once).
    struct Makers {
        /// The simple Settings window's root.
        std::function<platform::ui::View()> settings = {};
        /// The advanced window's root for its first pane, with the action that switches to the simple view.
        std::function<platform::ui::View(MainPane pane, Action useSimpleView)> advanced = {};
        std::function<platform::ui::View()> history = {};
        /// The guarded "Is it you?" view for an unlock, over the manager's store; `resolved` closes its window.
        std::function<platform::ui::View(const std::shared_ptr<KestraneStore>& store, const UnlockEvent& event,
                                         Action resolved)>
            confirm = {};
        std::function<platform::ui::View()> alarm = {};
        /// The quit check made for an update (`forUpdate`) or a quit, with its go-ahead and cancel actions.
        std::function<platform::ui::View(bool forUpdate, Action proceed, Action cancel)> quitCheck = {};
        /// The update-required window's root.
        std::function<platform::ui::View()> updateRequired = {};
        /// Starts a problem report (on every call) and hands `show` the report window's root, given its close
        /// action, when a window is needed: at once to review a crash, or once the mail draft could not open.
        std::function<void(std::function<void(std::function<platform::ui::View(Action close)>)> show)> report = {};
        /// The sheet What's New has for this moment (forced: the running version's sheet); none: nothing.
        std::function<std::optional<WhatsNewSheet>(bool forced)> whatsNew = {};
        std::function<platform::ui::View(Action turnOn, Action cancel)> turnOnConfirm = {};
        /// Whether the vault offer should be made now, and its root given its close action.
        std::function<bool()> shouldOfferVault = {};
        std::function<platform::ui::View(Action close)> vaultOffer = {};
        /// A tray item's answer (the owner's update check, a page not opened), for a desktop without a
        /// notification server to show it.
        std::function<platform::ui::View(const std::string& line, Action close)> answer = {};
    };

    /// What the What's New offer and the quit path ask of the rest of the program.
    struct Questions {
        /// The Settings root would show its home screen, the owner is onboarded and a PIN is set.
        std::function<bool()> homeReady = {};
        /// The screen is locked now.
        std::function<bool()> screenLocked = {};
        /// Asks the program to terminate (the quit check's go-ahead); the quit decision answers anew.
        Action terminate = {};
    };

    WindowManager(std::shared_ptr<KestraneStore> store, std::shared_ptr<platform::Defaults> defaults,
                  platform::host::ManagedWindowMaker makeWindow, Makers makers, Questions questions);

    // ---- Main windows ---------------------------------------------------------------------------------
    void openMain();
    void openPane(MainPane pane);
    /// The main window; with `unlocks` set, at the unlocks (the history window in the simple view).
    void openUnlocks(bool unlocks);
    void openHistory();
    void closeHistory();
    void setViewMode(ViewMode mode);
    void useAdvancedView() { setViewMode(ViewMode::advanced); }
    void useSimpleView() { setViewMode(ViewMode::simple); }
    ViewMode viewMode() const;
    /// The simple Settings window or the advanced window is open.
    bool mainIsOpen() const { return isOpen(WindowKind::settings) || isOpen(WindowKind::main); }

    // ---- The other kinds -------------------------------------------------------------------------------
    void openConfirm(const UnlockEvent& event);
    void openAlarm();
    void openUpdateCheck(Action install, Action declined);
    void openUpdateRequired();
    void openQuitCheck();
    void openReport();
    void offerWhatsNew(bool forced, bool mainWasOpen);
    void openTurnOnConfirm();
    /// 0.4 s later, when the offer should be made: presents the open offer window or makes one.
    void offerVault();
    void closeVaultOffer() { close(WindowKind::vaultOffer); }
    /// A tray item's answer, in a window of its own titled `title` (a newer one replaces it).
    void openAnswer(const std::string& title, const std::string& line);

    // ---- Closing --------------------------------------------------------------------------------------
    /// Closes the window of that kind, if any; the close bookkeeping runs as for any other close.
    void close(WindowKind kind);
    /// Ends the sheets and dialogs of every window, and nothing else: no window closes.
    void endModalWork();

    bool isOpen(WindowKind kind) const { return windows_[index(kind)] != nullptr; }
    platform::host::ManagedWindow* window(WindowKind kind) const { return windows_[index(kind)].get(); }
    ActivationPolicy activationPolicy() const { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) { policy_ = policy; }

    /// Set one main-queue turn after the launch work; the What's New offer waits for it.
    bool launchFinished = false;

    static constexpr double vaultOfferDelay = 0.4;

private:
    static std::size_t index(WindowKind kind) { return static_cast<std::size_t>(kind); }

    /// Makes a window of `kind` around `root` (fitting size unless `spec.size`), stores it and presents it.
    void make(WindowKind kind, platform::host::ManagedWindowSpec spec, bool floating);
    void present(platform::host::ManagedWindow& window, bool floating);
    /// Presents the open window of `kind`; false when none is open.
    bool bringForward(WindowKind kind, bool floating);
    void willClose(platform::host::ManagedWindow* window, bool wasKey);
    void closeAdvancedFromCode();
    void openSettingsWindow();
    void makeAdvanced(MainPane pane);
    /// Logs once per kind that its maker is missing; true when it is there.
    bool hasMaker(bool present, WindowKind kind);

    std::shared_ptr<KestraneStore> store_ = {};
    std::shared_ptr<platform::Defaults> defaults_ = {};
    platform::host::ManagedWindowMaker makeWindow_;
    Makers makers_;
    Questions questions_;
    std::array<std::unique_ptr<platform::host::ManagedWindow>, windowKindCount> windows_;
    /// Windows that closed this turn, released on the next (a window may close from inside its own button).
    std::vector<std::unique_ptr<platform::host::ManagedWindow>> closed_ = {};
    Action updateDeclined_ = {};
    /// The unlock the open guarded window was last handed; its root reads it at every render.
    std::shared_ptr<UnlockEvent> confirmShown_ = {};
    ActivationPolicy policy_ = ActivationPolicy::accessory;
    std::set<WindowKind> missingLogged_;
};

}  // namespace vestagon
