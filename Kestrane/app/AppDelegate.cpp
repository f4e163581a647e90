#include "Kestrane/app/AppDelegate.h"

#include "Kestrane/core/KestraneStore.h"
#include "platform/foundation/Logger.h"

namespace vestagon {

namespace {
platform::Logger& log() {
    static platform::Logger logger("app");
    return logger;
}
}  // namespace

AppDelegate::AppDelegate(std::shared_ptr<KestraneStore> store, Hooks hooks)
    : store_(std::move(store)), hooks_(std::move(hooks)) {}

AppDelegate::TerminateReply AppDelegate::handleQuit(bool fromSystem) {
    auto& store = *store_;
    if (store.armed.get() && !store.quitApproved && !store.hasPendingUpdateInstall() && !fromSystem) {
        log().notice("quit: refused while the guard is on, the owner proof comes first");
        if (hooks_.openQuitCheck) hooks_.openQuitCheck();
        return TerminateReply::cancel;
    }
    if (hooks_.endModalWork) hooks_.endModalWork();
    if (store.hasCurrentUnlock()) {
        auto weakStore = std::weak_ptr<KestraneStore>(store_);
        answerLater([weakStore]() -> platform::Async<void> {
            if (auto s = weakStore.lock()) {
                auto preparing = s->prepareForQuit();
                co_await preparing;
            }
        });
        return TerminateReply::later;
    }
    if (!store.quitWaitsForReport(fromSystem)) return TerminateReply::now;
    auto wait = hooks_.waitForOutbox;
    answerLater([wait]() -> platform::Async<void> {
        if (wait) {
            auto waiting = wait(outboxWait);
            co_await waiting;
        }
    });
    return TerminateReply::later;
}

void AppDelegate::answerLater(std::function<platform::Async<void>()> work) {
    *replyPending_ = true;
    auto pending = replyPending_;
    auto terminate = hooks_.terminate;
    auto reply = [pending, terminate] {
        if (!*pending) return;  // the other path replied already
        *pending = false;
        if (terminate) terminate();
    };
    replyTask_ = platform::spawn([work, reply]() -> platform::Async<void> {
        auto working = work();
        co_await working;
        reply();
    });
    fallback_ = platform::spawn([reply]() -> platform::Async<void> {
        auto slept = co_await platform::sleepFor(replyFallback);
        if (slept == platform::SleepResult::completed) reply();
    });
}

}  // namespace vestagon
