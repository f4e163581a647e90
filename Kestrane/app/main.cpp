// The program Vestagon: starts the main run loop and ends cleanly on SIGINT or SIGTERM.
#include <QApplication>
#include <csignal>

#include "platform/runtime/Runtime.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::LiveRuntime runtime;
    return app.exec();
}
