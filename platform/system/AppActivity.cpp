#include "platform/system/AppActivity.h"

#include <QCoreApplication>
#include <mutex>

#include "platform/system/SessionNotices.h"

namespace platform {

namespace {

struct Feed {
    std::mutex mutex;
    std::optional<std::string> front;
    ObserverToken lock;
};

Feed& feed() {
    static Feed f;
    return f;
}

}  // namespace

std::optional<std::string> frontmostApplicationID() {
    auto& f = feed();
    std::lock_guard lock(f.mutex);
    return f.front;
}

void startApplicationActivityFeed() {
    static bool started = false;
    if (started || !QCoreApplication::instance()) return;
    started = true;
    // The screen lock counts as the login window coming to the front.
    feed().lock = distributedNoticeCenter().addObserver(login_notice::screenIsLocked, [](const Notice&) {
        {
            std::lock_guard lock(feed().mutex);
            feed().front = app_notice::loginWindowID;
        }
        workspaceNoticeCenter().post(app_notice::didActivateApplication,
                                     {{app_notice::applicationKey, std::string(app_notice::loginWindowID)}});
    });
}

}  // namespace platform
