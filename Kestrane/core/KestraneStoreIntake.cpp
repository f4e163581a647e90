// The door every unlock comes in by: the unlock signal, a watched item opened, and the triggers of the idle
// check-in and the power and lid alarm. Each is ignored, absorbed into the unlock in hand, or made a new
// unlock, which ends the one before it as unconfirmed.
#include <cmath>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/OpenedNotifying.h"
#include "Kestrane/core/WatchHitWording.h"

namespace vestagon {

using platform::Date;
using platform::UUID;

namespace {

// Signals this close to an unlock's date, either way, belong to that unlock.
constexpr double absorbWindow = 3.0;

bool within(Date a, Date b, double seconds) { return std::fabs(a.since(b)) <= seconds; }

std::string triggerKind(WatchTarget::Kind kind) {
    switch (kind) {
        case WatchTarget::Kind::file: return "watched-file";
        case WatchTarget::Kind::folder: return "watched-folder";
        case WatchTarget::Kind::app: return "watched-app";
        case WatchTarget::Kind::tripwire: return "tripwire";
    }
    return "watched-file";
}

const std::unordered_set<std::string>& triggerUnlockKinds() {
    static const std::unordered_set<std::string> kinds = [] {
        auto all = alarmTriggerKinds();
        all.insert("idle-return");
        return all;
    }();
    return kinds;
}

}  // namespace

void KestraneStore::handleUnlock() {
    std::uint64_t up = uptimeNs();
    refreshSecretStates();
    if (!armed.get()) return;
    Date t = collaborators_.now();
    lastUnlockSeenAt_ = t;
    if (capture_.bursting()) return;

    // Nothing locked since the unlock in hand began: this signal is that same unlock seen again.
    auto quietSince = [this](Date date) { return !lastLockSignalAt_ || *lastLockSignalAt_ < date; };
    if (currentUnlockID_) {
        if (const UnlockEvent* e = event(*currentUnlockID_)) {
            if (e->trigger && e->trigger->kind == "watched-app" && within(e->date, t, absorbWindow) &&
                quietSince(e->date)) {
                proofs = std::map<OwnerPurpose, OwnerProof>{};
                return;
            }
            if (relaunchUnlockID_ && *relaunchUnlockID_ == *currentUnlockID_ && within(e->date, t, absorbWindow) &&
                quietSince(e->date))
                return;
        }
    }
    if (currentUnlockID_) endCurrentUnlock();
    proofs = std::map<OwnerPurpose, OwnerProof>{};
    watchedThisSitting_.clear();
    ownerProvedAt_.reset();
    armedThisSitting_ = false;
    newUnlock(t, std::nullopt, std::nullopt, up);
}

void KestraneStore::handleWatchHit(const WatchHit& hit) {
    std::uint64_t up = uptimeNs();
    if (!armed.get() || (collaborators_.monitor && collaborators_.monitor->lockState())) return;
    bool tripwire = hit.target.kind == WatchTarget::Kind::tripwire;
    bool app = hit.target.kind == WatchTarget::Kind::app;
    FeatureSet on = collaborators_.features();
    if (!on.contains(tripwire ? DripFeature::tripwires : DripFeature::watched)) return;
    UnlockEvent::Trigger t{triggerKind(hit.target.kind), hit.target.displayName};

    if (currentUnlockID_) {
        if (auto index = indexOf(*currentUnlockID_)) {
            const UnlockEvent& e = events.get()[*index];
            UUID id = e.id;
            if (!e.trigger) {
                if (app && within(hit.at, e.date, absorbWindow)) return;
                bool reported = e.resolved || report_.waiting(id) ||
                                (lastLockSignalAt_ && !(*lastLockSignalAt_ < e.date));
                if (!reported) {
                    recordOpening(*index, t.kind, t.name);
                    if (app) watchedThisSitting_[t] = id;
                    startOpeningCapture(id, hit.at);
                    return;
                }
            } else if (*e.trigger == t) {
                recordOpening(*index, t.kind, t.name);
                if (app) watchedThisSitting_[t] = id;
                return;
            }
            // On to a new unlock, which no running capture may interrupt.
            if (capture_.bursting()) return;
        }
    }
    if (app) {
        if (ownerProvedAt_ && within(*ownerProvedAt_, hit.at, absorbWindow)) return;
        auto mapped = watchedThisSitting_.find(t);
        if (mapped != watchedThisSitting_.end()) {
            if (auto index = indexOf(mapped->second)) recordOpening(*index, t.kind, t.name);
            return;
        }
    }
    if (capture_.bursting()) return;
    if (currentUnlockID_) endCurrentUnlock();
    forgetPurpose(OwnerPurpose::confirmUnlock);
    UUID id = newUnlock(hit.at, t.kind, t.name, up);
    if (app) watchedThisSitting_[t] = id;
}

bool KestraneStore::recordTriggerUnlock(const std::string& kind) {
    if (!armed.get() || triggerUnlockKinds().count(kind) == 0 || capture_.bursting()) return false;
    if (currentUnlockID_) endCurrentUnlock();
    forgetPurpose(OwnerPurpose::confirmUnlock);
    newUnlock(collaborators_.now(), kind, std::string(), uptimeNs());
    return true;
}

void KestraneStore::recordOpening(std::size_t index, const std::string& kind, const std::string& name) {
    if (index >= events.get().size()) return;
    UnlockEvent e = events.get()[index];
    UnlockEvent::Trigger given{kind, name};
    std::optional<UnlockEvent::Trigger> first = e.trigger;
    if (!first && !e.alsoOpened.empty()) first = e.alsoOpened.front();
    if (first && *first == given) {
        e.watchedOpenings = std::max<std::int64_t>(e.watchedOpenings, 1) + 1;
    } else if (e.trigger) {
        return;
    } else {
        for (const auto& opened : e.alsoOpened)
            if (opened == given) return;
        if (e.alsoOpened.size() >= 20) return;
        if (e.alsoOpened.empty()) e.watchedOpenings = 1;
        e.alsoOpened.push_back(given);
    }
    events.modify([&](std::vector<UnlockEvent>& list) { list[index] = e; });
    save(armed.get());
}

void KestraneStore::startOpeningCapture(const UUID& id, Date at) { capture_.beginOpening(id, at); }

UUID KestraneStore::newUnlock(Date date, std::optional<std::string> triggerKindGiven,
                              std::optional<std::string> triggerName, std::uint64_t up) {
    if (historyUnlocked.get()) lockHistory();
    UnlockEvent e = collaborators_.vault->newEvent(date, {}, UnlockEvent::VaultPhoto::Kind::unlock);
    if (triggerKindGiven) {
        e.trigger = UnlockEvent::Trigger{*triggerKindGiven, triggerName.value_or("")};
        e.watchedOpenings = 1;
    }
    e.photoPending = true;
    UUID id = e.id;
    events.modify([&](std::vector<UnlockEvent>& list) { list.insert(list.begin(), e); });
    currentUnlockID_ = id;
    save(armed.get());

    if (collaborators_.alertWatch) {
        WatchedUnlock watched;
        watched.eventID = id;
        watched.at = date;
        watched.kind = triggerKindGiven.value_or("unlock");
        watched.wrongPINs = 0;
        if (triggerKindGiven) watched.targetName = triggerName.value_or("");
        collaborators_.alertWatch->watchUnlock(watched);
    }

    capture_.begin(id, date, up);
    return id;
}

void KestraneStore::endCurrentUnlock() {
    if (!currentUnlockID_ || !event(*currentUnlockID_)) {
        pendingConfirm = std::nullopt;
        return;
    }
    alertWait_.cancel();
    UUID id = *currentUnlockID_;
    currentUnlockID_.reset();
    pendingConfirm = std::nullopt;
    forgetPurpose(OwnerPurpose::confirmUnlock);
    reportUnconfirmed(id, "unlock");
    const UnlockEvent* reported = event(id);
    if (!reported) return;
    UnlockEvent copy = *reported;
    if (armed.get() && !report_.quitting() && unconfirmedUnlock) unconfirmedUnlock(copy);
    postEndNotice(copy);
}

void KestraneStore::postEndNotice(const UnlockEvent& e) {
    if (!collaborators_.notifier) return;
    std::optional<UnlockEvent::Trigger> opening = e.trigger;
    if (!opening && !e.alsoOpened.empty()) opening = e.alsoOpened.front();
    auto* opened = dynamic_cast<OpenedNotifying*>(collaborators_.notifier.get());
    if (opening && opened)
        opened->notifyOpened(opening->kind, opening->name, e.date, e.wrongPINs, e.wrongAnswers);
    else
        collaborators_.notifier->notifyUnlocked(e.date, e.wrongPINs, e.wrongAnswers);
}

}  // namespace vestagon
