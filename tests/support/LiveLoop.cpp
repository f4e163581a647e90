#include "tests/support/LiveLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>

#include "platform/runtime/Runtime.h"

namespace testsupport {

void ensureCoreApplication() {
    static int argc = 1;
    static char name[] = "vestagon-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

void ensureLiveRuntime() {
    ensureCoreApplication();
    static platform::LiveRuntime* runtime = platform::hasRuntime() ? nullptr : new platform::LiveRuntime();
    (void)runtime;
}

bool waitUntil(const std::function<bool()>& done, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void turnLoop(double seconds) {
    waitUntil([] { return false; }, seconds);
}

}  // namespace testsupport
