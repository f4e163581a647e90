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

/// The live backends; none without a QCoreApplication (tests without one, tools).
LoginSession* liveSession() { return QCoreApplication::instance() ? &LoginSession::shared() : nullptr; }
ScreenSaverWatch* liveScreenSaver() { return QCoreApplication::instance() ? &ScreenSaverWatch::shared() : nullptr; }

Centres& centres() {
    static Centres* c = [] {
        auto* made = new Centres();  // observers may be removed at any time until the process ends
        auto* session = liveSession();
        auto* screenSaver = liveScreenSaver();
        if (session && screenSaver) {
            session->events()
                .sink([made](const SessionEvent& event) {
                    if (event.kind == SessionEvent::Kind::locked)
                        made->distributed.post(login_notice::screenIsLocked);
                    else if (const char* name = workspaceName(event.kind))
                        made->workspace.post(name);
                })
                .store(made->feeds);
            screenSaver->activeChanges()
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
    if (auto* session = liveSession()) return session->events();
    static const Subject<SessionEvent> none;
    return none.publisher();
}

bool displaysAreAsleep() {
    auto* screenSaver = liveScreenSaver();
    return screenSaver && screenSaver->isActive();
}

bool sessionScreenIsLocked() {
    auto* session = liveSession();
    return session && session->isScreenLocked();
}

}  // namespace platform
