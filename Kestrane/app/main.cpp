// The program Vestagon: the main run loop, the shared guard store, and the answer to quit requests.
#include <QApplication>
#include <unistd.h>

#include "Kestrane/alerts/AlertWatch.h"
#include "Kestrane/app/AppDelegate.h"
#include "Kestrane/app/BlindGuardWarning.h"
#include "Kestrane/app/ResolvedUnlockEnd.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/owner/KeychainMove.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/SingleInstance.h"
#include "platform/host/ApplicationActivity.h"
#include "platform/host/BrandFonts.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/LoginSession.h"
#include "platform/system/SessionNotices.h"
#include "platform/system/SystemQuit.h"
#include "platform/system/TerminationSignals.h"

int main(int argc, char** argv) {
    // Before any thread exists, so that every thread leaves the termination signals to the signalfd.
    platform::TerminationSignals::blockInThisThread();

    // One copy per user, decided before anything of ours is read: two copies would each record every
    // unlock and write over each other's state.json.
    platform::SingleInstance instance;
    if (instance.state() == platform::SingleInstance::State::heldElsewhere) {
        platform::Logger("app").notice("Vestagon is already running");
        return 0;
    }
    if (instance.state() == platform::SingleInstance::State::unavailable)
        platform::Logger("app").error("start: the one-copy lock could not be taken: {}",
                                      platform::Public(instance.problem()));

    QApplication app(argc, argv);
    QApplication::setApplicationName("Vestagon");
    QApplication::setQuitOnLastWindowClosed(false);
    platform::LiveRuntime runtime;
    platform::Logger log("app");
    const auto& bundle = platform::Bundle::main();
    log.notice("start: {} {} started", platform::Public(bundle.identifier().value_or("?")),
               platform::Public(bundle.shortVersion().value_or("?")));

    log.notice("start: {} faces of the brand typeface", platform::host::registerBrandFonts());
    // Our folders are the owner's alone, and what a write cut short left in them goes. The settings folder
    // is shared with the widget, whose write may be under way: only older leftovers go there.
    auto runtimeFolder = platform::privateTemporaryFolder().value_or(platform::applicationSupportFolder());
    for (const auto& [folder, age] : {std::pair{platform::applicationSupportFolder(), 0.0},
                                      std::pair{platform::configFolder(), 60.0}, std::pair{runtimeFolder, 0.0}}) {
        auto tidied = platform::tidyOwnFolder(folder, age);
        if (tidied.narrowed || tidied.leftovers)
            log.notice("start: {} folders narrowed to the owner, {} leftovers of unfinished writes removed",
                       tidied.narrowed, tidied.leftovers);
    }
    platform::host::ApplicationActivity activity;

    // The keychain is tidied before the store is built, so that the PIN and answer states it reads describe
    // what is there. The store restores the saved state and starts watching when the guard is on.
    vestagon::freshInstallCleanup();
    vestagon::moveLegacyKeychainItems();
    auto store = vestagon::KestraneStore::sharedPointer();
    auto blindWarning = vestagon::warnWhenBlind(store->armed.publisher(), vestagon::liveBlindReason());
    auto resolvedEnd = vestagon::endResolvedUnlocks(store);

    vestagon::AppDelegate delegate(store, {
        .openQuitCheck = {},
        .endModalWork = [] { QApplication::closeAllWindows(); },
        .waitForOutbox = [](double seconds) -> platform::Async<void> {
            auto watch = vestagon::AlertWatch::shared();
            if (!watch) co_return;
            auto waiting = watch->waitForOutbox(seconds);
            co_await waiting;
        },
        .terminate = [] { QApplication::quit(); },
    });
    auto answer = [&](bool fromSystem) {
        switch (delegate.handleQuit(fromSystem)) {
        case vestagon::AppDelegate::TerminateReply::now: QApplication::quit(); break;
        case vestagon::AppDelegate::TerminateReply::later:
        case vestagon::AppDelegate::TerminateReply::cancel: break;
        }
    };
    platform::TerminationSignals termination([&](const platform::TerminationRequest& request) {
        log.notice("quit: signal {} from pid {}", request.signal, static_cast<int>(request.senderPid));
        answer(platform::SystemQuit::fromSystem(request, getuid(), platform::SystemQuit::procLookup()));
    });
    auto shutdownWatch = platform::LoginSession::shared().events().sink([&](const platform::SessionEvent& event) {
        if (event.kind != platform::SessionEvent::Kind::willPowerOff) return;
        answer(platform::SystemQuit::fromSystem(event.sender, platform::LoginSession::shared().login1Owner()));
    });

    int status = QApplication::exec();
    // The check-in watch says "quit" and hands its waiting check-ins to the background session.
    runtime.notices().post(platform::application_notice::willTerminate);
    log.notice("quit: stopped");
    return status;
}
