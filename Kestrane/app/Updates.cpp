#include "Kestrane/app/Updates.h"

#include <QDesktopServices>
#include <QUrl>

#include "Kestrane/account/LiveTerms.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/app/WindowManager.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/upkeep/ReadyInstall.h"
#include "Kestrane/upkeep/UpdateDriver.h"
#include "Kestrane/upkeep/UpdateGate.h"
#include "Kestrane/upkeep/UpdateState.h"
#include "Kestrane/upkeep/UpdateWording.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/Task.h"
#include "platform/system/SoftwareUpdater.h"

namespace vestagon {

void addUpdates(AppDelegate::Parts& hooks, AppMenu::Parts& menu, std::shared_ptr<KestraneStore> store,
                const std::shared_ptr<WindowManager>& windows, const HookServices& services) {
    std::weak_ptr<WindowManager> weakWindows = windows;
    auto updates = UpdateState::instance.pointer();
    auto driver = UpdateDriver::make({
        .store = std::move(store),
        .updates = updates,
        .updater = platform::makeSoftwareUpdater([weakWindows](const std::string& line) {
            if (auto w = weakWindows.lock()) w->openAnswer("Check for updates", line);
        }),
        .openUpdateCheck =
            [weakWindows](std::function<void()> install, std::function<void()> declined) {
                if (auto w = weakWindows.lock()) w->openUpdateCheck(std::move(install), std::move(declined));
            },
        .activate = nullptr,
        .removeDeliveredNotice = &UpdateState::removeDeliveredNotice,
        .versionLabel = appVersionLabel(),
        .place = platform::runningProgramPlace(),
    });
    UpdateDriver::instance.set(driver);

    hooks.startUpdateDriver = [driver] { driver->start(); };
    hooks.startUpdateGate = [weakWindows, terms = services.terms] {
        static std::shared_ptr<UpdateGate> gate;  // lives for the program
        if (gate) return;
        gate = std::make_shared<UpdateGate>(UpdateGate::Parts{
            .minimumBuild = terms->minimumBuild.publisher(),
            .build = &UpdateGate::appBuildNumber,
            .openUpdateRequired =
                [weakWindows] {
                    if (auto w = weakWindows.lock()) w->openUpdateRequired();
                },
            .closeUpdateRequired =
                [weakWindows] {
                    if (auto w = weakWindows.lock()) w->close(WindowKind::updateRequired);
                },
            .refreshTerms =
                [terms] {
                    platform::spawn([terms]() -> platform::Async<void> {
                        auto refreshing = terms->refresh(false);
                        co_await refreshing;
                    });
                },
        });
        gate->start();
    };

    // A clicked reminder: the main window, then the update row brought into view.
    services.push->openMainForUpdate = [weakWindows, updates] {
        if (auto w = weakWindows.lock()) w->openMain();
        updates->showRowRequested = true;
    };

    menu.updateAvailable = [updates] { return updates->available.get(); };
    menu.installsAtLock = [updates] { return updates->installsAtLock.get(); };
    menu.installWaits = [driver] { return driver->installWaits(); };
    menu.checkForUpdates = [driver] { driver->checkForUpdates(); };
    menu.userUpdateCheck = [driver] { driver->userCheck(); };
    menu.changes.push_back(updates->changes());
}

std::function<void()> updateRequiredAction() {
    return [] {
        auto driver = UpdateDriver::instance.pointer();
        if (platform::Bundle::main().string("VestagonDistribution") == "direct" && driver) {
            if (driver->installWaits())
                driver->checkForUpdates();
            else
                driver->userCheck();
            return;
        }
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(appStorePageURL)));
    };
}

}  // namespace vestagon
