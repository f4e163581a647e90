// The check-in watch's switches and account hooks: the owner's and the service's backstop, the heartbeat,
// a session that came back, sign-out and account deletion.
#include "Kestrane/alerts/AlertWatch.h"

#include <cmath>

#include "Kestrane/alerts/WatchLog.h"

namespace vestagon {

using platform::Public;
using platform::UUID;

void AlertWatch::sendsWhenSilencedChanged(bool old) {
    if (sendsWhenSilenced.get() == old) return;
    c_.defaults->setBool("watch.backstop", sendsWhenSilenced.get());
    if (!resetting_) applyBackstop(false);
}

void AlertWatch::applyBackstop(bool byService) {
    const bool effective = sendsWhenSilenced.get() && c_.backstopOn();
    if (effective == backstopApplied_) return;
    backstopApplied_ = effective;
    watchLog().notice("backstop {}, switched by {}", Public(effective ? "on" : "off"),
                      Public(byService ? "the service" : "the owner"));
    if (c_.inert || !isOn_) return;
    if (effective) {
        if (isAsleep_ || isUpdating_) return;
        if (mayCheckIn()) queueBeat(true, false, true, true, std::nullopt);
        startHeartbeat();
        return;
    }
    stopHeartbeat();
    if (toldOn() && signedIn()) {
        if (byService) storeReset(std::nullopt);
        queueBeat(false, false, true, !byService, "backstop-off");
    }
}

void AlertWatch::startHeartbeat() {
    if (heartbeatTask_ || c_.inert) return;
    std::weak_ptr<AlertWatch> weak = weak_from_this();
    heartbeatTask_ = platform::spawn([weak]() -> platform::Async<void> {
        while (true) {
            double interval = 0;
            {
                auto self = weak.lock();
                if (platform::isCancelled() || !self) co_return;
                double j = self->c_.jitter();
                double factor = j >= 0 ? 0.8 + 0.4 * std::min(j, 1.0) : 0.8;
                interval = self->c_.heartbeatInterval * factor;
                if (!std::isfinite(interval) || interval < 0) interval = 0;
            }
            co_await platform::sleepFor(interval);
            auto self = weak.lock();
            if (platform::isCancelled() || !self) co_return;
            if (!self->c_.inert && self->isOn_ && !self->isAsleep_ && !self->isUpdating_ && self->mayCheckIn())
                self->queueBeat(true, false, true, true, std::nullopt);
        }
    });
}

void AlertWatch::stopHeartbeat() {
    heartbeatTask_.cancel();
    heartbeatTask_ = {};
}

void AlertWatch::sessionChanged() {
    if (!c_.inert && isOn_ && !isAsleep_ && !isUpdating_ && mayCheckIn())
        queueBeat(true, false, true, true, std::nullopt);
}

void AlertWatch::signingOut(const std::string& bearer) {
    if (c_.inert) return;
    stopHeartbeat();
    if (auto id = sendSignedOutBeat(bearer)) forgetCheckIns_.insert(*id);
    forgetCheckInState();
}

std::optional<UUID> AlertWatch::sendSignedOutBeat(const std::string& bearer) {
    if (!toldOn()) return std::nullopt;
    AlertWatchOp op;
    op.route = AlertWatchRoute::beat;
    op.body = beatBody(device(), {false, false, nextSeq(), "signed-out", std::nullopt});
    op.createdAt = c_.now();
    op.attempts = 1;
    op.copied = true;
    sendOnChannels(op, 1, bearer);
    return op.id;
}

void AlertWatch::forgetCheckInState() {
    auto taken = std::exchange(outbox_.ops, {});
    std::vector<UUID> onTheirWay;
    for (const auto& op : taken)
        if (!op.isWaiting()) onTheirWay.push_back(op.id);
    cancelOpTasks(onTheirWay);
    deleteFiles(taken);
    watched_.clear();
    c_.defaults->setBool("watch.toldOn", false);
    for (const char* key : {"watch.asleep", "watch.shutDownMark", "watch.loginItemWhileOn"})
        c_.defaults->removeObjectForKey(key);
    lastQueued_.reset();
    saveOutbox();
    saveWatched();
    recheckSleepHolds();
}

void AlertWatch::accountDeleted() {
    if (c_.inert) return;
    stopHeartbeat();
    if (auto bearer = token())
        if (auto id = sendSignedOutBeat(*bearer)) forgetCheckIns_.insert(*id);
    const std::set<UUID> keep = forgetCheckIns_;
    for (const auto& session : allSessions())
        session->getAllTasks([keep](platform::URLTaskList tasks) {
            for (const auto& task : tasks) {
                auto info = parseTaskDescription(task->taskDescription());
                if (info && !keep.count(info->id)) task->cancel();
            }
        });
    forgetCheckInState();
    storeReset(std::nullopt);
    lastCheckIn.set(std::nullopt);
    resetting_ = true;
    setIncludesFirstPhoto(false);
    setSendsWhenSilenced(true);
    resetting_ = false;
    backstopApplied_ = c_.backstopOn();
    if (isOn_) startHeartbeat();
}

}  // namespace vestagon
