#include "Kestrane/extras/LockSignals.h"

#include <memory>

#include "platform/system/SessionNotices.h"

namespace vestagon {

namespace {

platform::Publisher<LockSignal> notices(platform::NoticeCenter& center, const char* name, LockSignal value) {
    return platform::Publisher<LockSignal>([&center, name, value](platform::Publisher<LockSignal>::Sink sink) {
        auto token = std::make_shared<platform::ObserverToken>(
            center.addObserver(name, [sink = std::move(sink), value](const platform::Notice&) { sink(value); }));
        return platform::AnyCancellable([token] { token->reset(); });
    });
}

}  // namespace

platform::Publisher<LockSignal> makeLockSignals(platform::NoticeCenter& workspace,
                                                platform::NoticeCenter& distributed) {
    auto merged = notices(distributed, platform::login_notice::screenIsLocked, LockSignal::locked);
    merged = platform::merge(
        merged, notices(workspace, platform::workspace_notice::sessionDidResignActive, LockSignal::switchedUser));
    merged = platform::merge(merged,
                             notices(workspace, platform::workspace_notice::screensDidSleep, LockSignal::displaySleep));
    merged = platform::merge(merged, notices(workspace, platform::workspace_notice::willSleep, LockSignal::sleep));
    merged = platform::merge(merged,
                             notices(workspace, platform::workspace_notice::willPowerOff, LockSignal::shutDown));
    return merged.receiveOnMain();
}

const platform::Publisher<LockSignal>& lockSignals() {
    static const platform::Publisher<LockSignal> stream = makeLockSignals(platform::workspaceNoticeCenter(),
                                                                          platform::distributedNoticeCenter());
    return stream;
}

}  // namespace vestagon
