#include "Kestrane/alerts/AlertWatchOutbox.h"

#include <algorithm>
#include <unordered_set>

namespace vestagon {

using platform::Date;
using platform::UUID;

namespace {

bool isCancelOrRelease(AlertWatchRoute route) {
    return route == AlertWatchRoute::cancel || route == AlertWatchRoute::release;
}

/// Takes out the ops `pick` chooses, keeping the order of the rest; returns them in outbox order.
template <class F>
std::vector<AlertWatchOp> takeOut(std::vector<AlertWatchOp>& ops, F pick) {
    std::vector<AlertWatchOp> taken;
    std::vector<AlertWatchOp> kept;
    for (auto& op : ops) (pick(op) ? taken : kept).push_back(std::move(op));
    ops = std::move(kept);
    return taken;
}

}  // namespace

AlertWatchResult statusOutcome(int status) {
    if (status >= 200 && status <= 299) return AlertWatchResult::done;
    switch (status) {
        case 400:
        case 401:
        case 402:
        case 403:
        case 404:
        case 405:
        case 409:
        case 410:
        case 413:
        case 422: return AlertWatchResult::rejected;
        default: return AlertWatchResult::retryLater;
    }
}

double retryDelay(std::int64_t attempts) {
    std::int64_t exponent = attempts <= 1 ? 0 : attempts - 1;
    if (exponent >= 5) return 60;
    return std::min(2.0 * static_cast<double>(std::int64_t{1} << exponent), 60.0);
}

AlertWatchOutbox::Added AlertWatchOutbox::add(AlertWatchOp op) {
    Added result;
    if (op.isPlainBeat()) {
        for (auto i = ops.size(); i-- > 0;) {
            auto& old = ops[i];
            if (!old.isPlainBeat()) continue;
            if (old.isWaiting()) {
                result.removed.push_back(std::move(old));
                ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (!old.abandoned) {
                old.abandoned = true;
                old.cancelAsked = true;
                result.cancelled.push_back(old.id);
            }
        }
        ops.push_back(std::move(op));
        result.added = true;
        return result;
    }
    if (!op.eventID) return result;
    const UUID event = *op.eventID;
    std::vector<const AlertWatchOp*> mine;
    for (const auto& o : ops)
        if (o.eventID == event) mine.push_back(&o);
    if (std::any_of(mine.begin(), mine.end(), [](auto* o) { return isCancelOrRelease(o->route); })) return result;

    switch (op.route) {
        case AlertWatchRoute::pending:
        case AlertWatchRoute::beat:
            if (!mine.empty()) return result;
            break;
        case AlertWatchRoute::pendingPhoto:
            if (std::any_of(mine.begin(), mine.end(),
                            [](auto* o) { return o->route == AlertWatchRoute::pendingPhoto; }))
                return result;
            break;
        case AlertWatchRoute::extend:
            for (auto i = ops.size(); i-- > 0;)
                if (ops[i].eventID == event && ops[i].route == AlertWatchRoute::extend && ops[i].isWaiting()) {
                    result.removed.push_back(std::move(ops[i]));
                    ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
                }
            break;
        case AlertWatchRoute::cancel:
        case AlertWatchRoute::release:
            if (std::any_of(mine.begin(), mine.end(),
                            [](auto* o) { return o->route == AlertWatchRoute::pending && o->attempts == 0; })) {
                // The service never heard of the unlock: nothing of it needs to go.
                result.removed = takeOut(ops, [&](const AlertWatchOp& o) { return o.eventID == event; });
                return result;
            }
            for (auto i = ops.size(); i-- > 0;) {
                if (ops[i].eventID != event) continue;
                if (ops[i].isWaiting()) {
                    result.removed.push_back(std::move(ops[i]));
                    ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ops[i].abandoned = true;
                }
            }
            break;
    }
    ops.push_back(std::move(op));
    result.added = true;
    return result;
}

std::vector<AlertWatchOp> AlertWatchOutbox::due(Date now) const {
    const AlertWatchOp* newestBeat = nullptr;
    bool beatOut = false;
    for (const auto& op : ops)
        if (op.isPlainBeat()) {
            newestBeat = &op;
            if (!op.isWaiting() && !op.abandoned) beatOut = true;
        }
    std::vector<AlertWatchOp> picked;
    std::unordered_set<UUID> seen;
    std::unordered_set<UUID> goAhead;
    for (const auto& op : ops) {
        if (op.isPlainBeat()) {
            if (&op == newestBeat && !beatOut && op.isDue(now)) picked.push_back(op);
            continue;
        }
        if (!op.eventID) continue;
        const UUID& event = *op.eventID;
        if (seen.insert(event).second) {
            if (op.isDue(now)) picked.push_back(op);
            if (op.route == AlertWatchRoute::pending && op.attempts > 0 && !op.abandoned) goAhead.insert(event);
        } else {
            if (op.route == AlertWatchRoute::pendingPhoto && goAhead.count(event) && op.isDue(now))
                picked.push_back(op);
            goAhead.erase(event);
        }
    }
    return picked;
}

std::int64_t AlertWatchOutbox::markSent(const UUID& id, Date at) {
    auto it = std::find_if(ops.begin(), ops.end(), [&](const AlertWatchOp& o) { return o.id == id; });
    if (it == ops.end()) return 0;
    if (it->attempts < INT64_MAX) ++it->attempts;
    it->sentAt = at;
    it->notBefore.reset();
    if (it->route == AlertWatchRoute::pendingPhoto) {
        const auto event = it->eventID;
        it->aheadOfItsPending = std::any_of(ops.begin(), ops.end(), [&](const AlertWatchOp& o) {
            return o.route == AlertWatchRoute::pending && o.eventID == event && event && !o.abandoned;
        });
    }
    return it->attempts;
}

bool AlertWatchOutbox::bringBeatForward(Date by) {
    for (auto i = ops.size(); i-- > 0;) {
        auto& op = ops[i];
        if (!op.isPlainBeat()) continue;
        if (op.abandoned || !op.isWaiting()) return false;
        if (op.notBefore && *op.notBefore > by) op.notBefore = by;
        return true;
    }
    return false;
}

std::vector<AlertWatchOp> AlertWatchOutbox::hurryList() const {
    const AlertWatchOp* newestBeat = nullptr;
    for (const auto& op : ops)
        if (op.isPlainBeat()) newestBeat = &op;
    std::vector<AlertWatchOp> picked;
    for (const auto& op : ops) {
        if (!op.isWaiting() || op.abandoned) continue;
        if (op.isPlainBeat() && &op != newestBeat) continue;
        picked.push_back(op);
    }
    return picked;
}

std::vector<AlertWatchOp> AlertWatchOutbox::cancelsAndReleasesWaiting() const {
    std::vector<AlertWatchOp> picked;
    for (const auto& op : ops)
        if (isCancelOrRelease(op.route) && op.isWaiting() && !op.abandoned) picked.push_back(op);
    return picked;
}

std::optional<AlertWatchOutbox::Answered> AlertWatchOutbox::applyAnswer(const UUID& id, std::int64_t attempt,
                                                                        int status, Date now, bool atOnce) {
    auto it = std::find_if(ops.begin(), ops.end(), [&](const AlertWatchOp& o) { return o.id == id; });
    if (it == ops.end() || it->attempts != attempt || !it->sentAt) return std::nullopt;
    if (status >= 200 && status <= 299) {
        AlertWatchOp op = std::move(*it);
        ops.erase(it);
        if (!op.abandoned && op.repeatAfter) {
            AlertWatchOp again;
            again.route = op.route;
            again.eventID = op.eventID;
            again.body = op.body;
            again.createdAt = now;
            again.notBefore = now.adding(*op.repeatAfter);
            ops.push_back(std::move(again));
        }
        return Answered{std::move(op), AlertWatchResult::done};
    }
    AlertWatchResult result = statusOutcome(status);
    // A first photo that went ahead of its "pending" may reach the service before the unlock does.
    if (status == 404 && it->route == AlertWatchRoute::pendingPhoto && it->aheadOfItsPending.value_or(false))
        result = AlertWatchResult::retryLater;
    if (result == AlertWatchResult::rejected || it->abandoned) {
        AlertWatchOp op = std::move(*it);
        ops.erase(it);
        return Answered{std::move(op), result};
    }
    it->sentAt.reset();
    if (atOnce)
        it->notBefore.reset();
    else
        it->notBefore = now.adding(retryDelay(it->attempts));
    return Answered{*it, AlertWatchResult::retryLater};
}

std::vector<AlertWatchOp> AlertWatchOutbox::dropStaleOps(Date now) {
    return takeOut(ops, [&](const AlertWatchOp& o) { return o.isWaiting() && now.since(o.createdAt) > 900; });
}

std::vector<UUID> AlertWatchOutbox::abandonedToCancel(Date now, bool force) {
    std::vector<UUID> ids;
    for (auto& op : ops) {
        if (!op.abandoned || op.cancelAsked || !op.eventID || !op.sentAt) continue;
        if (!force && now.since(*op.sentAt) < 3.0) continue;
        op.cancelAsked = true;
        ids.push_back(op.id);
        for (auto& other : ops)
            if (other.eventID == op.eventID && isCancelOrRelease(other.route) && !other.abandoned) {
                other.repeatAfter = 10;
                break;
            }
    }
    return ids;
}

std::vector<AlertWatchOp> AlertWatchOutbox::resetAfterRelaunch(const std::set<std::string>& keeping) {
    std::vector<AlertWatchOp> removed;
    for (auto i = ops.size(); i-- > 0;) {
        auto& op = ops[i];
        if (op.isWaiting() || keeping.count(op.sendKey())) continue;
        if (op.abandoned) {
            removed.push_back(std::move(op));
            ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            op.sentAt.reset();
            op.notBefore.reset();
        }
    }
    return removed;
}

std::optional<Date> AlertWatchOutbox::nextWakeDate(Date now) const {
    std::optional<Date> next;
    auto consider = [&](Date d) {
        if (!next || d < *next) next = d;
    };
    for (const auto& op : ops) {
        if (op.isWaiting() && !op.abandoned && op.notBefore && *op.notBefore > now) consider(*op.notBefore);
        if (op.abandoned && !op.cancelAsked && op.eventID && op.sentAt) consider(op.sentAt->adding(3.0));
    }
    return next;
}

std::vector<AlertWatchOp> AlertWatchOutbox::dropWaitingOps(const UUID& eventID) {
    return takeOut(ops, [&](const AlertWatchOp& o) { return o.eventID == eventID && o.isWaiting(); });
}

const AlertWatchOp* AlertWatchOutbox::find(const UUID& id) const {
    for (const auto& op : ops)
        if (op.id == id) return &op;
    return nullptr;
}

const AlertWatchOp* AlertWatchOutbox::latestBeat() const {
    for (auto i = ops.size(); i-- > 0;)
        if (ops[i].route == AlertWatchRoute::beat && !ops[i].eventID && !ops[i].abandoned) return &ops[i];
    return nullptr;
}

platform::Json AlertWatchOutbox::toJson() const {
    platform::Json list = platform::Json::array();
    for (const auto& op : ops) list.push_back(op.toJson());
    return platform::Json{{"ops", std::move(list)}};
}

std::optional<AlertWatchOutbox> AlertWatchOutbox::fromJson(const platform::Json& value) {
    const platform::Json* list = platform::findMember(value, "ops");
    if (!list || !list->is_array()) return std::nullopt;
    AlertWatchOutbox outbox;
    for (const auto& entry : *list) {
        auto op = AlertWatchOp::fromJson(entry);
        if (!op) return std::nullopt;
        outbox.ops.push_back(std::move(*op));
    }
    return outbox;
}

}  // namespace vestagon
