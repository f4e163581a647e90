// The program Vestagon: starts the main run loop and ends cleanly on SIGINT or SIGTERM.
#include <QApplication>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/TerminationSignals.h"

int main(int argc, char** argv) {
    // Before any thread exists, so that every thread leaves the termination signals to the signalfd.
    platform::TerminationSignals::blockInThisThread();

    QApplication app(argc, argv);
    QApplication::setApplicationName("Vestagon");
    QApplication::setQuitOnLastWindowClosed(false);
    platform::LiveRuntime runtime;

    platform::Logger log("app");

    platform::TerminationSignals termination([&](const platform::TerminationRequest& request) {
        log.notice("quit: signal {} from pid {}", request.signal, static_cast<int>(request.senderPid));
        QApplication::quit();
    });
    const auto& bundle = platform::Bundle::main();
    log.notice("start: {} {} started", platform::Public(bundle.identifier().value_or("?")),
               platform::Public(bundle.shortVersion().value_or("?")));
    int status = QApplication::exec();
    log.notice("quit: stopped");
    return status;
}
