#include "platform/system/AppActivity.h"

#include <QCoreApplication>

#include "platform/system/SessionNotices.h"
#include "platform/system/SystemdAppLaunches.h"
#include "platform/system/X11ActiveWindow.h"

namespace platform {

namespace {

struct Feed {
    std::optional<std::string> front;
    ObserverToken lock;
    ObserverToken activations;
    // Both live for the process, like their bus and display connections.
    SystemdAppLaunches* launches = nullptr;
    X11ActiveWindow* activeWindow = nullptr;
};

Feed& feed() {
    static Feed f;
    return f;
}

}  // namespace

std::optional<std::string> frontmostApplicationID() { return feed().front; }

void startApplicationActivityFeed() {
    static bool started = false;
    if (started || !QCoreApplication::instance()) return;
    started = true;
    auto& workspace = workspaceNoticeCenter();
    feed().activations = workspace.addObserver(app_notice::didActivateApplication, [](const Notice& n) {
        if (const auto* id = n.get<std::string>(app_notice::applicationKey)) feed().front = *id;
    });
    // The screen lock counts as the login window coming to the front.
    feed().lock = distributedNoticeCenter().addObserver(login_notice::screenIsLocked, [](const Notice&) {
        workspaceNoticeCenter().post(app_notice::didActivateApplication,
                                     {{app_notice::applicationKey, std::string(app_notice::loginWindowID)}});
    });
    feed().launches = new SystemdAppLaunches(workspace);
    feed().launches->start();
    feed().activeWindow = new X11ActiveWindow(workspace);
    feed().activeWindow->start();
}

}  // namespace platform
