// The program Vestagon: starts the main run loop and ends cleanly on SIGINT or SIGTERM.
#include <QApplication>
#include <csignal>
#include <cstdio>

#include "platform/runtime/Runtime.h"
#include "platform/system/TerminationSignals.h"

int main(int argc, char** argv) {
    // Before any thread exists, so that every thread leaves the termination signals to the signalfd.
    platform::TerminationSignals::blockInThisThread();

    QApplication app(argc, argv);
    QApplication::setApplicationName("Vestagon");
    QApplication::setQuitOnLastWindowClosed(false);
    platform::LiveRuntime runtime;

    platform::TerminationSignals termination([&](const platform::TerminationRequest& request) {
        std::fprintf(stderr, "vestagon: signal %d from pid %d, quitting\n", request.signal,
                     static_cast<int>(request.senderPid));
        QApplication::quit();
    });
    std::fprintf(stderr, "vestagon: started\n");
    int status = QApplication::exec();
    std::fprintf(stderr, "vestagon: stopped\n");
    return status;
}
