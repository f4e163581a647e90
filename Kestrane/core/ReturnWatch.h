#pragma once
// The two moments the owner may be back at the computer: the program made the active one, and the computer's
// wake. The store owns one from its launch and retries its hand-offs and the camera check at each.
//
// It holds the two centres it listens on (the collaborators given to the store) and the observers it adds;
// nothing else. Main actor. Its callback runs for as long as the watch lives and was not stopped.
#include <functional>
#include <vector>

#include "platform/runtime/NoticeCenter.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace vestagon {

class ReturnWatch {
public:
    /// Over `appNotices` (none: the runtime's centre) and `workspaceNotices` (none: the session's workspace
    /// centre); both must outlive the watch.
    ReturnWatch(platform::NoticeCenter* appNotices, platform::NoticeCenter* workspaceNotices);

    /// Calls `back` at each activation and each wake from now on; a second call adds nothing.
    void start(std::function<void()> back);
    /// Removes the observers: `back` is not called again.
    void stop();

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests end the watch of a store they made

    platform::NoticeCenter* appNotices_;
    platform::NoticeCenter* workspaceNotices_;
    std::vector<platform::ObserverToken> observers_;
};

}  // namespace vestagon
