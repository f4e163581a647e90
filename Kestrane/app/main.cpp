// The program Vestagon: the main run loop, the shared guard store, and the answer to quit requests.
#include <QApplication>
#include <unistd.h>

#include "Kestrane/app/AppDelegate.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/owner/KeychainMove.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/LoginSession.h"
#include "platform/system/SystemQuit.h"
#include "platform/system/TerminationSignals.h"

int main(int argc, char** argv) {
    // Before any thread exists, so that every thread leaves the termination signals to the signalfd.
    platform::TerminationSignals::blockInThisThread();

    QApplication app(argc, argv);
    QApplication::setApplicationName("Vestagon");
    QApplication::setQuitOnLastWindowClosed(false);
    platform::LiveRuntime runtime;
    platform::Logger log("app");
    const auto& bundle = platform::Bundle::main();
    log.notice("start: {} {} started", platform::Public(bundle.identifier().value_or("?")),
               platform::Public(bundle.shortVersion().value_or("?")));

    // The shared store is built first: it restores the saved state and starts watching when the guard is on.
    auto store = vestagon::KestraneStore::sharedPointer();
    vestagon::freshInstallCleanup();
    vestagon::moveLegacyKeychainItems();

    vestagon::AppDelegate delegate(store, {
        .openQuitCheck = {},
        .endModalWork = [] { QApplication::closeAllWindows(); },
        .waitForOutbox = {},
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
    log.notice("quit: stopped");
    return status;
}
