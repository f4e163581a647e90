// Quitting while the guard is on: the unlock in hand is ended and reported, and its reports and hand-offs
// get a bounded time to leave before the program exits.
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/KestraneStoreRoads.h"
#include "platform/runtime/After.h"
#include "platform/system/SystemQuit.h"

namespace vestagon {

using platform::ClockKind;
using platform::UUID;

namespace {

// The longest wait for each hand-off on the way out; a hand-off that never finishes must not hold the quit
// (nor leave the store reporting "for a quit" after the quit was called off).
constexpr double handOffWait = 2.0;
constexpr double queuedAlertWait = 3.0;
constexpr double queuedAlertPoll = 0.05;
constexpr double checkInHurry = 2.0;

/// Waits for `task` at most handOffWait. Only the wait is given up: the hand-off itself is left to finish,
/// since the quit may still be called off and its uploads must not be lost then.
template <class T>
platform::Async<void> waitAtMost(platform::Task<T> task) {
    if (!task) co_return;
    auto waiter = platform::spawn([task]() -> platform::Async<void> { co_await task.value(); });
    auto limited = platform::withTimeLimit(handOffWait, waiter);
    co_await limited;
}

}  // namespace

std::optional<SessionMark> currentSessionMark() {
    auto boot = kernelBootTime();
    auto session = platform::auditSessionID();
    if (!boot || !session) return std::nullopt;
    return SessionMark{*boot, *session};
}

bool KestraneStore::quitWaitsForReport(bool fromSystem) const {
    return (fromSystem || hasPendingUpdateInstall()) && armed.get() && !currentUnlockID_;
}

platform::Async<void> KestraneStore::prepareForQuit() {
    if (!currentUnlockID_) co_return;
    auto self = shared_from_this();
    roads_->report.setQuitting(true);
    UUID ended = *currentUnlockID_;
    endCurrentUnlock();

    // Each awaitable is made in a statement of its own (GCC 12 mishandles temporaries in co_await).
    auto reports = roads_->report.finishWaits();
    co_await reports;
    auto vaultWait = waitAtMost(roads_->vaultHandOff.lastBatch());
    co_await vaultWait;
    if (parts_.uploads) {
        auto underWay = platform::spawn([u = parts_.uploads] { return u->uploadsUnderWay(); });
        auto wait = waitAtMost(underWay);
        co_await wait;
    }
    if (parts_.alerts) {
        auto onTheirWay = platform::spawn([a = parts_.alerts] { return a->uploadsOnTheirWay(); });
        auto wait = waitAtMost(onTheirWay);
        co_await wait;
    }
    auto pushWait = waitAtMost(roads_->notices.last());
    co_await pushWait;
    if (parts_.alertWatch) {
        double deadline = platform::clockSeconds(ClockKind::uptime) + queuedAlertWait;
        while (platform::clockSeconds(ClockKind::uptime) < deadline) {
            const UnlockEvent* e = event(ended);
            if (!e || e->alert != UnlockEvent::AlertState::queued) break;
            co_await platform::sleepFor(queuedAlertPoll);
        }
        auto hurried = platform::spawn([w = parts_.alertWatch] { return w->hurry(checkInHurry); });
        auto wait = waitAtMost(hurried);
        co_await wait;
    }
    roads_->report.setQuitting(false);
}

}  // namespace vestagon
