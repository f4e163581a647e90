#pragma once
// The application's answer to quit requests. While the guard is on an ordinary quit is refused (the quit
// check asks for the owner proof); the system's own quits and update installs go through, and a quit
// with reports still on their way replies only when the store has finished or after at most 10 s.
#include <functional>
#include <memory>

#include "platform/runtime/Task.h"

namespace vestagon {

class KestraneStore;

class AppDelegate {
public:
    enum class TerminateReply { cancel, now, later };

    struct Hooks {
        /// Opens the quit check (the owner proof for quitting).
        std::function<void()> openQuitCheck;
        /// Aborts a modal loop and ends attached sheets before the application goes.
        std::function<void()> endModalWork;
        /// Gives the check-in watch up to `seconds` to empty its outbox (none: nothing to wait for).
        std::function<platform::Async<void>(double seconds)> waitForOutbox;
        /// Lets a quit answered `later` go on.
        std::function<void()> terminate;
    };

    AppDelegate(std::shared_ptr<KestraneStore> store, Hooks hooks);

    /// The decision for one quit request; `fromSystem` says whether the system itself asked.
    TerminateReply handleQuit(bool fromSystem);
    bool quitReplyPending() const { return *replyPending_; }

    /// How long a quit answered `later` waits at most before it goes on.
    static constexpr double replyFallback = 10.0;
    /// How long the check-in watch gets to empty its outbox.
    static constexpr double outboxWait = 5.0;

private:
    void answerLater(std::function<platform::Async<void>()> work);

    std::shared_ptr<KestraneStore> store_;
    Hooks hooks_;
    // Shared with the reply task and the fallback, so that exactly one of them replies.
    std::shared_ptr<bool> replyPending_ = std::make_shared<bool>(false);
    platform::Task<void> replyTask_;
    platform::Task<void> fallback_;
};

}  // namespace vestagon
