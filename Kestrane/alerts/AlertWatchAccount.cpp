// The check-in watch's switches and account hooks: the owner's and the service's backstop, the heartbeat,
// a session that came back, sign-out and account deletion.
#include "Kestrane/alerts/AlertWatch.h"

#include <algorithm>
#include <cmath>

#include "Kestrane/account/WatchLog.h"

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
    // Kept until the service answers: a quit before then (or no network) leaves the next start no session to
    // send it with, and a service that hears nothing more would warn the owner.
    loadOwedBeats();
    owed_->push_back(OwedBeat{op.id, bearer, *op.body, op.createdAt, 1, std::nullopt});
    saveOwedBeats();
    sendOnChannels(op, 1, bearer);
    return op.id;
}

namespace {

constexpr std::size_t mostOwedBeats = 8;

}  // namespace

void AlertWatch::keepSignedOutBeatsIn(SignedOutKeeping keeping) {
    signedOutKeeping_ = std::move(keeping);
    loadOwedBeats();
    if (!signedOutKeeping_.read) {
        if (!owed_->empty()) saveOwedBeats();
        return;
    }
    owedReading_ = true;
    owedUnsaved_ = !owed_->empty();
    std::weak_ptr<AlertWatch> weak = weak_from_this();
    platform::spawn([weak, read = signedOutKeeping_.read]() -> platform::Async<void> {
        auto reading = platform::onWorker(read);
        std::optional<platform::Data> bytes = co_await reading;
        if (auto self = weak.lock())
            self->owedBeatsRead(std::move(bytes));
        else if (bytes)
            platform::secureWipe(*bytes);
    });
}

void AlertWatch::loadOwedBeats() {
    if (!owed_) owed_.emplace();
}

void AlertWatch::owedBeatsRead(std::optional<platform::Data> bytes) {
    owedReading_ = false;
    std::vector<OwedBeat> kept;
    if (bytes) {
        auto json = platform::parseJson(platform::stringFrom(*bytes));
        platform::secureWipe(*bytes);
        if (!json || !json->is_array()) {
            watchLog().error("signed-out beats: the kept list is unreadable, dropped");
            json = platform::Json::array();
        }
        for (const auto& entry : *json) {
            auto id = platform::readString(entry, "id");
            auto token = platform::readString(entry, "token");
            auto body = platform::readString(entry, "body");
            auto created = platform::readDouble(entry, "createdAt");
            auto attempts = platform::readInt(entry, "attempts");
            auto uuid = id ? UUID::parse(*id) : std::nullopt;
            auto bodyBytes = body ? platform::base64Decode(*body) : std::nullopt;
            if (!uuid || !token || !bodyBytes || !created || !attempts) continue;
            kept.push_back(
                OwedBeat{*uuid, *token, *bodyBytes, platform::Date::fromSince2001(*created), *attempts, std::nullopt});
        }
    }
    // The beats owed since the read began come after the kept ones, as they are newer.
    loadOwedBeats();
    for (auto& beat : *owed_) kept.push_back(std::move(beat));
    *owed_ = std::move(kept);
    if (std::exchange(owedUnsaved_, false)) saveOwedBeats();
    if (std::exchange(owedSendAsked_, false)) sendOwedBeats();
}

void AlertWatch::saveOwedBeats() {
    while (owed_->size() > mostOwedBeats) owed_->erase(owed_->begin());
    if (!signedOutKeeping_.write) return;
    // Written now, the list would lack the kept beats and write over them.
    if (owedReading_) {
        owedUnsaved_ = true;
        return;
    }
    if (owed_->empty()) {
        writeOwedBeats(std::nullopt);
        return;
    }
    platform::Json list = platform::Json::array();
    for (const auto& beat : *owed_)
        list.push_back({{"id", beat.id.uuidString()},
                        {"token", beat.token},
                        {"body", platform::base64Encode(beat.body)},
                        {"createdAt", platform::jsonNumber(beat.createdAt.secondsSince2001)},
                        {"attempts", beat.attempts}});
    writeOwedBeats(platform::dataFrom(platform::dump(list)));
}

void AlertWatch::writeOwedBeats(std::optional<platform::Data> bytes) {
    if (owedWriting_) {
        // Each write holds the whole list: only the newest one waiting need go.
        if (owedNextWrite_ && *owedNextWrite_) platform::secureWipe(**owedNextWrite_);
        owedNextWrite_ = std::move(bytes);
        return;
    }
    owedWriting_ = true;
    std::weak_ptr<AlertWatch> weak = weak_from_this();
    platform::spawn([weak, write = signedOutKeeping_.write,
                     bytes = std::move(bytes)]() mutable -> platform::Async<void> {
        while (true) {
            const bool removal = !bytes;
            auto writing = platform::onWorker([write, bytes = std::move(bytes)]() mutable {
                bool kept = write(bytes);
                if (bytes) platform::secureWipe(*bytes);
                return kept;
            });
            const bool kept = co_await writing;
            if (!kept)
                watchLog().error(removal ? "signed-out beats: answered, but the kept ones not removed; the next start "
                                           "sends them"
                                         : "signed-out beats: not kept, a quit before their answer loses them");
            auto self = weak.lock();
            if (!self) co_return;
            if (!self->owedNextWrite_) {
                self->owedWriting_ = false;
                co_return;
            }
            bytes = std::move(*self->owedNextWrite_);
            self->owedNextWrite_.reset();
        }
    });
}

void AlertWatch::sendOwedBeats() {
    loadOwedBeats();
    if (owedReading_) {
        owedSendAsked_ = true;
        return;
    }
    if (owed_->empty()) return;
    const platform::Date now = c_.now();
    const auto before = owed_->size();
    std::erase_if(*owed_, [&](const OwedBeat& beat) { return beat.createdAt < now.adding(-signedOutLifetime); });
    bool changed = owed_->size() != before;
    std::vector<std::pair<AlertWatchOp, std::string>> due;
    for (auto& beat : *owed_) {
        if (forgetCheckIns_.count(beat.id) || (beat.notBefore && now < *beat.notBefore)) continue;
        AlertWatchOp op;
        op.id = beat.id;
        op.route = AlertWatchRoute::beat;
        op.body = beat.body;
        op.createdAt = beat.createdAt;
        op.attempts = ++beat.attempts;
        op.copied = true;
        forgetCheckIns_.insert(beat.id);
        due.emplace_back(std::move(op), beat.token);
        changed = true;
    }
    if (changed) saveOwedBeats();
    for (const auto& [op, bearer] : due) {
        watchLog().notice("signed-out beat: sent again, attempt {}", op.attempts);
        sendOnChannels(op, op.attempts, bearer);
    }
}

bool AlertWatch::owedBeatAnswered(const UUID& id, std::int64_t attempt, int status) {
    loadOwedBeats();
    auto it = std::find_if(owed_->begin(), owed_->end(), [&](const OwedBeat& beat) { return beat.id == id; });
    if (it == owed_->end()) return true;
    if (it->attempts != attempt) return false;
    if (statusOutcome(status) == AlertWatchResult::retryLater) {
        it->notBefore = c_.now().adding(signedOutRetry);
    } else {
        platform::secureWipe(it->token);
        owed_->erase(it);
        saveOwedBeats();
    }
    return true;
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
    foldedBeat_.reset();
    foldInto_.reset();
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
        session->getAllTasks([keep](const platform::URLTaskList& tasks) {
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
