// The check-in watch's answers: which answer of an attempt counts, what it does to the outbox, the watched
// unlocks and the pending reset, and the answer's log line.
#include "Kestrane/alerts/AlertWatch.h"

#include <cmath>
#include <utility>

#include "Kestrane/account/WatchLog.h"

namespace vestagon {

using platform::Public;
using platform::UUID;

namespace {

const char* channelWord(std::optional<AlertWatchChannel> channel) {
    if (!channel) return "unknown";
    return *channel == AlertWatchChannel::immediate ? "immediate" : "background";
}

}  // namespace

void AlertWatch::handleAnswer(const UUID& id, std::int64_t attempt, int status,
                              std::optional<AlertWatchChannel> channel, bool offline, bool cancelled) {
    const std::string key = AlertWatchOp::sendKeyOf(id, attempt);
    std::optional<AlertWatchOp> op;
    if (const AlertWatchOp* found = outbox_.find(id)) op = *found;
    const bool forgotten = forgetCheckIns_.count(id) != 0;
    const SentRecord sent = takeSentRecord(key, channel);
    logAnswer(op, forgotten, status, channel, sent.sentAt, sent.otherCopy, cancelled);

    const bool retryable = statusOutcome(status) == AlertWatchResult::retryLater;
    const bool single = singleSession();
    if (channel != AlertWatchChannel::background || single)
        if (auto it = sends_.find(key); it != sends_.end()) it->second.ordinaryOut = false;
    const bool waitForOther = answerSleepHold(id, key, status, retryable, channel, offline, single);
    if (otherCopyStillOut(id, attempt, key, status, retryable, channel, waitForOther, op)) return;
    forgetSendIfEmpty(key);

    if (forgetCheckIns_.count(id)) {
        if (owedBeatAnswered(id, attempt, status)) forgetCheckIns_.erase(id);
        return;
    }

    const bool atOnce = op && retryable && channelsFor(*op, attempt) == std::vector{AlertWatchChannel::immediate};
    auto answered = outbox_.applyAnswer(id, attempt, status, c_.now(), atOnce);
    if (!answered) return;
    settleAnswered(answered->op, answered->result);
    saveOutbox();
    outboxPass();
    recheckSleepHolds();
}

AlertWatch::SentRecord AlertWatch::takeSentRecord(const std::string& key, std::optional<AlertWatchChannel> channel) {
    SentRecord record;
    auto it = sends_.find(key);
    if (it == sends_.end()) return record;
    record.otherCopy = std::exchange(it->second.cancelledCopy, std::nullopt);
    if (auto sent = it->second.sentAt.find(channelWord(channel)); sent != it->second.sentAt.end()) {
        record.sentAt = sent->second;
        it->second.sentAt.erase(sent);
    }
    return record;
}

bool AlertWatch::answerSleepHold(const UUID& id, const std::string& key, int status, bool retryable,
                                 std::optional<AlertWatchChannel> channel, bool offline, bool single) {
    const bool held = std::any_of(sleepHolds_.begin(), sleepHolds_.end(),
                                  [&](const auto& hold) { return hold->ops.count(id) != 0; });
    if (!held || !retryable) {
        sleepHoldAnswered(id, status);
        return false;
    }
    const SendState* send = sendState(key);
    const bool waitForOther = channel == AlertWatchChannel::immediate && !single && !offline && send &&
                              send->copiesOut > 1 && !send->resentForSleep;
    if (!(send && send->ordinaryOut) && !waitForOther) sleepHoldAnswered(id, status);
    return waitForOther;
}

bool AlertWatch::otherCopyStillOut(const UUID& id, std::int64_t attempt, const std::string& key, int status,
                                   bool retryable, std::optional<AlertWatchChannel> channel, bool waitForOther,
                                   const std::optional<AlertWatchOp>& op) {
    auto it = sends_.find(key);
    if (it == sends_.end() || it->second.copiesOut <= 0) return false;
    SendState& send = it->second;
    const int c = send.copiesOut;
    if (c >= 2 && retryable) {
        // The other copy is still out, so the record stays.
        send.copiesOut = c - 1;
        if (channel != AlertWatchChannel::immediate) return true;
        if (waitForOther) {
            send.resentForSleep = true;
            if (!resendImmediateNow(id, attempt)) sleepHoldAnswered(id, status);
            return true;
        }
        resendImmediateLater(id, attempt);
        return true;
    }
    send.copiesOut = 0;
    send.immediateResends = 0;
    send.resentForSleep = false;
    send.ordinaryOut = false;
    if (c >= 2 && !keepsOtherCopy(id, op)) {
        auto name = op ? describeOp(*op) : OpName{"earlier", 0};
        send.cancelledCopy = CancelledCopy{name.name, name.seq};
        cancelOpTasks({id});
    }
    return false;
}

void AlertWatch::settleAnswered(const AlertWatchOp& done, AlertWatchResult result) {
    if (done.abandoned) {
        removeOpFile(done);
        return;
    }
    const bool final = result != AlertWatchResult::retryLater;
    if (final) removeOpFile(done);
    switch (done.route) {
        case AlertWatchRoute::pending:
            if (result == AlertWatchResult::rejected && done.eventID) {
                deleteFiles(outbox_.dropWaitingOps(*done.eventID));
                watched_.erase(*done.eventID);
            }
            break;
        case AlertWatchRoute::cancel:
        case AlertWatchRoute::release:
            if (final && done.eventID &&
                std::none_of(outbox_.ops.begin(), outbox_.ops.end(),
                             [&](const AlertWatchOp& o) { return o.eventID == done.eventID; }))
                watched_.erase(*done.eventID);
            break;
        case AlertWatchRoute::beat:
            if (final && done.resetId) {
                auto stored = storedReset();
                if (stored && stored->id == *done.resetId) storeReset(std::nullopt);
            }
            if (result == AlertWatchResult::done) lastCheckIn.set(c_.now());
            break;
        case AlertWatchRoute::pendingPhoto:
        case AlertWatchRoute::extend: break;
    }
    saveWatched();
    if (onResult) onResult(done.route, done.eventID, result);
}

void AlertWatch::logAnswer(const std::optional<AlertWatchOp>& op, bool forgotten, int status,
                           std::optional<AlertWatchChannel> channel, std::optional<double> sentAt,
                           const std::optional<CancelledCopy>& otherCopy, bool cancelled) {
    const std::string word = channelWord(channel);
    std::int64_t ms = -1;
    if (sentAt) {
        double elapsed = (platform::clockSeconds(platform::ClockKind::uptime) - *sentAt) * 1000.0;
        ms = std::isfinite(elapsed) && elapsed >= 0 ? static_cast<std::int64_t>(elapsed + 1e-6) : 0;
    }
    OpName name = op          ? describeOp(*op)
                  : otherCopy ? OpName{otherCopy->name, otherCopy->seq}
                              : OpName{forgotten ? "signed-out" : "earlier", 0};
    if (otherCopy && status == 0 && cancelled) {
        if (onAnswer) onAnswer(otherCopy->name, channel, "cancelled");
        watchLog().notice("cancelled: {} seq {} on {} after {} ms: the other copy answered", Public(otherCopy->name),
                          otherCopy->seq, Public(word), ms);
        return;
    }
    const AlertWatchResult outcome = statusOutcome(status);
    const char* result = outcome == AlertWatchResult::done       ? "done"
                         : outcome == AlertWatchResult::rejected ? "refused"
                                                                 : "failed";
    if (onAnswer) onAnswer(name.name, channel, result);
    if (outcome == AlertWatchResult::done)
        watchLog().notice("answer: {} seq {} on {}, HTTP {} {} in {} ms", Public(name.name), name.seq, Public(word),
                          status, Public(std::string(result)), ms);
    else
        watchLog().error("answer: {} seq {} on {}, HTTP {} {} in {} ms", Public(name.name), name.seq, Public(word),
                         status, Public(std::string(result)), ms);
}

bool AlertWatch::keepsOtherCopy(const UUID& id, const std::optional<AlertWatchOp>& op) const {
    if (forgetCheckIns_.count(id)) return true;
    if (!op || !op->isPlainBeat()) return false;
    auto name = describeOp(*op).name;
    return name == "signed-out" || name == "backstop-off";
}

}  // namespace vestagon
