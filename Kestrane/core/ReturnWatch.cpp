#include "Kestrane/core/ReturnWatch.h"

#include "platform/runtime/Runtime.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

ReturnWatch::ReturnWatch(platform::NoticeCenter* appNotices, platform::NoticeCenter* workspaceNotices)
    : appNotices_(appNotices), workspaceNotices_(workspaceNotices) {}

void ReturnWatch::start(std::function<void()> back) {
    if (!observers_.empty()) return;
    auto seen = [back = std::move(back)](const platform::Notice&) {
        if (back) back();
    };
    platform::NoticeCenter& app = appNotices_ ? *appNotices_ : platform::runtime().notices();
    platform::NoticeCenter& workspace = workspaceNotices_ ? *workspaceNotices_ : platform::workspaceNoticeCenter();
    observers_.push_back(app.addObserver(platform::application_notice::didBecomeActive, seen));
    observers_.push_back(workspace.addObserver(platform::workspace_notice::didWake, seen));
}

void ReturnWatch::stop() { observers_.clear(); }

}  // namespace vestagon
