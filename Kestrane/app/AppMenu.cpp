#include "Kestrane/app/AppMenu.h"

#include "Kestrane/app/WindowManager.h"
#include "Kestrane/core/KestraneStore.h"
#include "platform/host/TrayIcon.h"

namespace vestagon {

AppMenu::AppMenu(std::shared_ptr<KestraneStore> store, std::shared_ptr<WindowManager> windows,
                 std::shared_ptr<platform::Defaults> defaults, Parts hooks)
    : store_(std::move(store)),
      windows_(std::move(windows)),
      defaults_(std::move(defaults)),
      hooks_(std::move(hooks)) {}

MenuContent AppMenu::content() const {
    MenuContent menu;
    auto& s = menu.state;
    s.armed = store_->armed.get();
    s.blind = store_->blindReason.get();
    s.events = store_->events->size();
    auto mode = defaults_->stringForKey(viewModeKey);
    s.viewMode = mode && *mode == "simple" ? ViewMode::simple : ViewMode::advanced;
    if (hooks_.updateAvailable) s.updateAvailable = hooks_.updateAvailable();
    s.installsAtLock = hooks_.installsAtLock && hooks_.installsAtLock();
    s.installWaits = hooks_.installWaits && hooks_.installWaits();
    s.whatsNewAvailable = hooks_.whatsNewAvailable && hooks_.whatsNewAvailable();

    auto store = store_;
    auto windows = windows_;
    auto& a = menu.actions;
    a.turnOn = [store] {
        if (!store->armed.get()) store->turnOn(ArmSource::owner());
    };
    a.requestTurnOff = [store, windows] {
        windows->openMain();
        store->requestTurnOff();
    };
    a.openUnlocks = [windows] { windows->openPane(MainPane::unlocks); };
    a.openFullWindow = [windows] {
        bool mainWasOpen = windows->mainIsOpen();
        windows->openMain();
        windows->offerWhatsNew(false, mainWasOpen);
    };
    a.openWebVault = [hooks = hooks_] {
        auto url = hooks.webVaultURL ? hooks.webVaultURL() : std::nullopt;
        if (!url || !hooks.openURL) return;
        hooks.openURL(*url, [tell = hooks.tell](bool started) {
            if (!started && tell) tell("Open web vault", noBrowser);
        });
    };
    a.openSettings = [windows] {
        bool mainWasOpen = windows->mainIsOpen();
        windows->openPane(MainPane::settings);
        windows->offerWhatsNew(false, mainWasOpen);
    };
    a.showWhatsNew = [windows] { windows->offerWhatsNew(true, windows->isOpen(WindowKind::settings)); };
    a.checkForUpdates = hooks_.checkForUpdates;
    a.userUpdateCheck = hooks_.userUpdateCheck;
    a.reportProblem = [windows] { windows->openReport(); };
    a.quit = hooks_.quit;
    return menu;
}

void AppMenu::observe(std::function<void()> changed) {
    auto ping = [changed = std::move(changed)](const auto&) { changed(); };
    store_->armed.publisher().removeDuplicates().sink(ping).store(subscriptions_);
    store_->blindReason.publisher().removeDuplicates().sink(ping).store(subscriptions_);
    store_->events.publisher()
        .map([](const auto& list) { return list.size(); })
        .removeDuplicates()
        .sink(ping)
        .store(subscriptions_);
    defaults_->publisher(viewModeKey).sink(ping).store(subscriptions_);
    for (const auto& publisher : hooks_.changes) publisher.sink(ping).store(subscriptions_);
}

void AppMenu::attachTray(platform::host::TrayIcon& tray) {
    tray.setMenu([this] { return content().items(); });
    auto* trayPointer = &tray;
    observe([this, trayPointer] {
        bool on = store_->armed.get();
        trayPointer->setIcon(statusGlyph(on), true, 16);
        trayPointer->setToolTip(MenuContent::stateText(on, store_->blindReason.get()));
        trayPointer->refresh();
    });
    tray.show();
}

}  // namespace vestagon
