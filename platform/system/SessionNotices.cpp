#include "platform/system/SessionNotices.h"

#include <QCoreApplication>

#include "platform/system/LoginSession.h"
#include "platform/system/ScreenSaverWatch.h"

namespace platform {

namespace {

struct Centres {
    NoticeCenter workspace;
    NoticeCenter distributed;
    CancellableSet feeds;
};

const char* workspaceName(SessionEvent::Kind kind) {
    switch (kind) {
        case SessionEvent::Kind::becameActive: return workspace_notice::sessionDidBecomeActive;
        case SessionEvent::Kind::resignedActive: return workspace_notice::sessionDidResignActive;
        case SessionEvent::Kind::willSleep: return workspace_notice::willSleep;
        case SessionEvent::Kind::didWake: return workspace_notice::didWake;
        case SessionEvent::Kind::willPowerOff: return workspace_notice::willPowerOff;
        case SessionEvent::Kind::locked:
        case SessionEvent::Kind::unlocked: return nullptr;
    }
    return nullptr;
}

Centres& centres() {
    static Centres* c = [] {
        auto* made = new Centres();  // observers may be removed at any time until the process ends
        if (QCoreApplication::instance()) {
            LoginSession::shared()
                .events()
                .sink([made](const SessionEvent& event) {
                    if (event.kind == SessionEvent::Kind::locked)
                        made->distributed.post(login_notice::screenIsLocked);
                    else if (const char* name = workspaceName(event.kind))
                        made->workspace.post(name);
                })
                .store(made->feeds);
            ScreenSaverWatch::shared()
                .activeChanges()
                .sink([made](bool active) {
                    made->workspace.post(active ? workspace_notice::screensDidSleep : workspace_notice::screensDidWake);
                })
                .store(made->feeds);
        }
        return made;
    }();
    return *c;
}

}  // namespace

NoticeCenter& workspaceNoticeCenter() { return centres().workspace; }
NoticeCenter& distributedNoticeCenter() { return centres().distributed; }

Publisher<SessionEvent> sessionEvents() {
    if (QCoreApplication::instance()) return LoginSession::shared().events();
    static const Subject<SessionEvent> none;
    return none.publisher();
}

bool displaysAreAsleep() {
    if (!QCoreApplication::instance()) return false;
    return ScreenSaverWatch::shared().isActive();
}

bool sessionScreenIsLocked() {
    if (!QCoreApplication::instance()) return false;
    return LoginSession::shared().isScreenLocked();
}

}  // namespace platform
