// The check-in watch's road of requests: beats, the unlock check-ins, the common queueing path and the
// small records kept on the way (sequence numbers, the pending reset, the watched unlocks).
#include "Kestrane/alerts/AlertWatch.h"

#include "Kestrane/account/WatchLog.h"
#include "platform/foundation/Files.h"

namespace vestagon {

using platform::Date;
using platform::Public;
using platform::UUID;

namespace {

// What the watch keeps of each beat, sleep and wake goes to the settings file from a worker: a beat never makes
// the main actor wait on the disk, and a storm of them costs a write per turn at most.
constexpr auto soon = platform::Defaults::Write::soon;

}  // namespace

WatchDevice AlertWatch::device() const { return {c_.deviceId(), c_.deviceName(), c_.timeZone()}; }

std::int64_t AlertWatch::nextSeq() {
    std::int64_t seq = nextSeqAfter(c_.defaults->integerForKey("watch.seq"), c_.now());
    c_.defaults->setInteger("watch.seq", seq, soon);
    return seq;
}

void AlertWatch::queueBeat(bool on, bool sleeping, bool force, bool includeReset,
                           const std::optional<std::string>& reason) {
    const Date now = c_.now();
    if (!force && lastQueued_ && lastQueued_->on == on && lastQueued_->asleep == sleeping &&
        now.since(lastQueued_->at) < 60.0)
        return;
    lastQueued_ = LastQueued{on, sleeping, now};
    const BeatAsked asked{on, sleeping, includeReset, reason};
    // While the newest beat waits out the spacing, an on or asleep beat folds into it: that beat tells this
    // instead when it goes. A storm of sleeps and wakes so builds one beat a spacing, not one for each.
    if (on && !reason && foldableBeat(now)) {
        foldedBeat_ = asked;
        return;
    }
    foldedBeat_.reset();
    queueOp(beatOp(asked, now));
}

AlertWatchOp AlertWatch::beatOp(const BeatAsked& asked, Date now) {
    const auto& [on, sleeping, includeReset, reason] = asked;
    if (on) {
        if (auto loginItem = c_.loginItem()) {
            if (!*loginItem && c_.defaults->boolForKey("watch.loginItemWhileOn") && !storedReset())
                storeReset(AlertWatchReset{"login-item", UUID::random()});
            c_.defaults->setBool("watch.loginItemWhileOn", *loginItem, soon);
        }
    } else {
        c_.defaults->removeObjectForKey("watch.loginItemWhileOn", soon);
    }
    std::optional<AlertWatchReset> reset = includeReset ? storedReset() : std::nullopt;
    const std::int64_t seq = nextSeq();
    AlertWatchOp op;
    op.route = AlertWatchRoute::beat;
    op.body = beatBody(device(), {on, sleeping, seq, reason, reset});
    op.createdAt = now;
    // Within the spacing after the last beat it waits, and the beats asked for meanwhile fold into it.
    op.notBefore = beatPaceEnd(now);
    if (reset) op.resetId = reset->id;
    op.repeat = !reset && !reason && toldOn() == on && c_.defaults->boolForKey("watch.asleep") == (on && sleeping);
    if (!on || sleeping) op.copied = true;
    c_.defaults->setBool("watch.toldOn", on, soon);
    c_.defaults->setBool("watch.asleep", on && sleeping, soon);
    if (!(on && sleeping)) c_.defaults->removeObjectForKey("watch.shutDownMark", soon);
    std::string name = on && sleeping ? "asleep" : on ? "on" : reason.value_or("off");
    watchLog().notice("check-in queued: {} seq {}{}", Public(name), seq,
                      Public(reset ? ", reset " + reset->reason : std::string()));
    foldInto_ = on && !reason ? std::optional(op.id) : std::nullopt;
    return op;
}

bool AlertWatch::foldableBeat(Date now) const {
    const AlertWatchOp* newest = outbox_.latestBeat();
    return newest && newest->id == foldInto_ && newest->isWaiting() && newest->notBefore && *newest->notBefore > now;
}

void AlertWatch::tellFoldedBeat() {
    if (!foldedBeat_) return;
    const BeatAsked asked = *std::exchange(foldedBeat_, std::nullopt);
    const Date now = c_.now();
    for (auto& op : outbox_.ops) {
        if (op.id != foldInto_ || !op.isWaiting() || op.abandoned) continue;
        // Built again in its place: its id is the one the sleep holds wait for, and its wait stays.
        const auto id = op.id;
        const auto notBefore = op.notBefore;
        op = beatOp(asked, now);
        op.id = id;
        op.notBefore = notBefore;
        foldInto_ = id;
        saveOutbox();
        return;
    }
    queueOp(beatOp(asked, now));
}

std::optional<Date> AlertWatch::beatPaceEnd(Date now) const {
    if (!lastBeatSent_) return std::nullopt;
    const double since = now.since(*lastBeatSent_);
    // A clock set back does not hold beats up.
    if (!(since >= 0 && since < beatSpacing)) return std::nullopt;
    return lastBeatSent_->adding(beatSpacing);
}

void AlertWatch::watchUnlock(const WatchedUnlock& unlock) {
    if (!mayCheckIn() || watched_.count(unlock.eventID)) return;
    watched_[unlock.eventID] = Watched{unlock.at, includesFirstPhoto.get(), false, false};
    saveWatched();
    AlertWatchOp op;
    op.route = AlertWatchRoute::pending;
    op.eventID = unlock.eventID;
    op.body = pendingBody(device(), unlock, c_.emailAlerts());
    op.createdAt = c_.now();
    queueOp(std::move(op));
}

void AlertWatch::extend(const UUID& eventID) {
    if (c_.inert) return;
    auto it = watched_.find(eventID);
    if (it == watched_.end() || it->second.resolved) return;
    AlertWatchOp op;
    op.route = AlertWatchRoute::extend;
    op.eventID = eventID;
    op.body = eventBody(AlertWatchRoute::extend, eventID);
    op.createdAt = c_.now();
    queueOp(std::move(op));
}

void AlertWatch::cancel(const UUID& eventID) { queueEventOp(eventID, AlertWatchRoute::cancel); }
void AlertWatch::release(const UUID& eventID) { queueEventOp(eventID, AlertWatchRoute::release); }

void AlertWatch::queueEventOp(const UUID& eventID, AlertWatchRoute route) {
    if (c_.inert) return;
    auto it = watched_.find(eventID);
    if (it == watched_.end() || it->second.resolved) return;
    it->second.resolved = true;
    AlertWatchOp op;
    op.route = route;
    op.eventID = eventID;
    op.body = eventBody(route, eventID);
    op.createdAt = c_.now();
    if (!queueOp(std::move(op)).added) watched_.erase(eventID);
    saveWatched();
}

AlertWatchOutbox::Added AlertWatch::queueOp(AlertWatchOp op) {
    auto result = outbox_.add(std::move(op));
    deleteFiles(result.removed);
    cancelOpTasks(result.cancelled);
    saveOutbox();
    outboxPass();
    recheckSleepHolds();
    return result;
}

void AlertWatch::saveOutbox() {
    // A heartbeat's way (queued, sent, answered) leaves the settings file as it found it.
    AlertWatchOutbox kept;
    for (const auto& op : outbox_.ops)
        if (!op.repeat) kept.ops.push_back(op);
    if (kept.ops.empty()) {
        c_.defaults->removeObjectForKey("watch.outbox", soon);
        return;
    }
    c_.defaults->setData("watch.outbox", platform::dataFrom(platform::dump(kept.toJson())), soon);
}

void AlertWatch::saveWatched() {
    if (watched_.empty()) {
        c_.defaults->removeObjectForKey("watch.events", soon);
        return;
    }
    c_.defaults->setData("watch.events", platform::dataFrom(platform::dump(encodeWatched(watched_))), soon);
}

std::optional<AlertWatchReset> AlertWatch::storedReset() const {
    auto data = c_.defaults->dataForKey("watch.reset");
    if (!data) return std::nullopt;
    auto json = platform::parseJson(platform::stringFrom(*data));
    return json ? AlertWatchReset::fromJson(*json) : std::nullopt;
}

void AlertWatch::storeReset(const std::optional<AlertWatchReset>& reset) {
    if (!reset) {
        c_.defaults->removeObjectForKey("watch.reset", soon);
        return;
    }
    c_.defaults->setData("watch.reset", platform::dataFrom(platform::dump(reset->toJson())), soon);
}

void AlertWatch::checkFreshContainer() {
    if (c_.defaults->objectForKey("watch.seen")) return;
    c_.defaults->setBool("watch.seen", true);
    for (const char* key : {"onboarded", "agreement.version", "push.deviceId"})
        if (c_.defaults->objectForKey(key)) return;
    storeReset(AlertWatchReset{"container", UUID::random()});
}

std::optional<platform::Json> AlertWatch::storedShutDownMark() const {
    auto data = c_.defaults->dataForKey("watch.shutDownMark");
    if (!data) return std::nullopt;
    auto json = platform::parseJson(platform::stringFrom(*data));
    if (!json || !platform::readDouble(*json, "boot") || !platform::readInt(*json, "session")) return std::nullopt;
    return json;
}

}  // namespace vestagon
