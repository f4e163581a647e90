#pragma once
// The tray: MenuContent filled from the store, the view mode and what other subsystems report (updates,
// What's New), its actions bound to the window manager and the store, and the icon and tooltip following
// the guard. The tray's menu is rebuilt whenever one of the inputs publishes, since desktop hosts keep the
// menu they were last given, and again each time it opens. Main actor only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/app/MenuContent.h"
#include "platform/foundation/Defaults.h"
#include "platform/runtime/Published.h"

namespace platform::host {
class TrayIcon;
}

namespace vestagon {

class KestraneStore;
class WindowManager;

class AppMenu {
public:
    /// What other subsystems add; each unset one reads as nothing waiting / does nothing.
    struct Parts {
        /// The version of an update that waits (UpdateState's `available`).
        std::function<std::optional<std::string>()> updateAvailable = {};
        std::function<bool()> installsAtLock = {};
        /// The update bridge holds an install that waits.
        std::function<bool()> installWaits = {};
        std::function<void()> checkForUpdates = {};
        std::function<void()> userUpdateCheck = {};
        /// What's New has a sheet for the running version.
        std::function<bool()> whatsNewAvailable = {};
        /// The web vault's address (the service base URL with "vault" appended).
        std::function<std::optional<std::string>()> webVaultURL = {};
        /// Opens an address in the person's browser, and tells `started` (on the main actor, perhaps later)
        /// whether a browser started.
        std::function<void(const std::string& url, std::function<void(bool started)> started)> openURL = {};
        /// Tells the person that the item did not do what it says, as the update check's answer is told: a
        /// desktop notice, or a window named after the item without a notification server.
        std::function<void(const std::string& item, const std::string& line)> tell = {};
        /// Asks the program to quit (the quit decision answers).
        std::function<void()> quit = {};
        /// Publishers whose every value means "an input changed" (update state, feature flags).
        std::vector<platform::Publisher<platform::Unit>> changes = {};
    };

    /// What "Open web vault…" tells the person when no browser started (the vault's set-up says the same).
    static constexpr const char* noBrowser = "Couldn't open your browser. Try again.";

    AppMenu(std::shared_ptr<KestraneStore> store, std::shared_ptr<WindowManager> windows,
            std::shared_ptr<platform::Defaults> defaults, Parts hooks);

    MenuContent content() const;
    /// Calls `changed` whenever an input publishes (the store's armed and events, the view mode, the hooks').
    void observe(std::function<void()> changed);
    /// Shows the tray icon with this menu, following the inputs.
    void attachTray(platform::host::TrayIcon& tray);

private:
    std::shared_ptr<KestraneStore> store_ = {};
    std::shared_ptr<WindowManager> windows_ = {};
    std::shared_ptr<platform::Defaults> defaults_ = {};
    Parts hooks_;
    platform::CancellableSet subscriptions_;
};

}  // namespace vestagon
