#include "Kestrane/core/UnlockIntake.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <vector>

#include "Kestrane/core/AlertWait.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/OpenedNotifying.h"
#include "Kestrane/core/UnlockCapture.h"
#include "Kestrane/core/WatchHitWording.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

using platform::Date;
using platform::UUID;
using Purpose = KestraneStore::OwnerPurpose;

namespace {

// Signals this close to an unlock's date, either way, belong to that unlock.
constexpr double absorbWindow = 3.0;

bool within(Date a, Date b, double seconds) { return std::fabs(a.since(b)) <= seconds; }

std::uint64_t uptimeNs() { return platform::runtime().clock().uptimeNanoseconds(); }

const std::unordered_set<std::string>& triggerUnlockKinds() {
    static const std::unordered_set<std::string> kinds = [] {
        auto all = alarmTriggerKinds();
        all.insert("idle-return");
        return all;
    }();
    return kinds;
}

}  // namespace

UnlockIntake::UnlockIntake(KestraneStore& store, platform::Published<std::vector<UnlockEvent>>& events, Parts parts,
                           UnlockCapture& capture, AlertWait& alertWait, Hooks hooks)
    : store_(store),
      events_(events),
      parts_(std::move(parts)),
      capture_(capture),
      alertWait_(alertWait),
      hooks_(std::move(hooks)) {}

void UnlockIntake::handleUnlock(std::optional<Date> at) {
    std::uint64_t up = uptimeNs();
    // The unlock's time is when its signal came, not when the main thread got to it.
    Date t = at.value_or(parts_.now());
    store_.refreshSecretStates();
    if (!store_.armed.get()) return;
    lastUnlockSeenAt_ = t;
    if (capture_.bursting()) return;

    // Nothing locked since the unlock in hand began: this signal is that same unlock seen again.
    auto quietSince = [this](Date date) { return !lastLockSignalAt_ || *lastLockSignalAt_ < date; };
    std::optional<UUID> inHand = store_.unlockInHand();
    if (inHand) {
        if (const UnlockEvent* e = store_.event(*inHand)) {
            if (e->trigger && wireNames(e->trigger->kind, WatchKind::app) && within(e->date, t, absorbWindow) &&
                quietSince(e->date)) {
                hooks_.dropProofs();
                return;
            }
            std::optional<UUID> relaunched = hooks_.relaunchUnlock();
            if (relaunched && *relaunched == *inHand && within(e->date, t, absorbWindow) && quietSince(e->date)) return;
        }
    }
    if (inHand) endCurrentUnlock();
    hooks_.dropProofs();
    newSitting();
    hooks_.sittingEnds();
    newUnlock(t, std::nullopt, std::nullopt, up);
}

void UnlockIntake::handleWatchHit(const WatchHit& hit) {
    std::uint64_t up = uptimeNs();
    if (!store_.armed.get() || (parts_.monitor && parts_.monitor->lockState())) return;
    bool tripwire = hit.target.kind == WatchTarget::Kind::tripwire;
    bool app = hit.target.kind == WatchTarget::Kind::app;
    FeatureSet on = parts_.features();
    if (!on.contains(tripwire ? DripFeature::tripwires : DripFeature::watched)) return;
    UnlockEvent::Trigger t{std::string(names(hit.target.kind).wire), hit.target.displayName};

    if (std::optional<UUID> inHand = store_.unlockInHand()) {
        if (auto index = store_.indexOf(*inHand)) {
            const UnlockEvent& e = store_.events.get()[*index];
            UUID id = e.id;
            if (!e.trigger) {
                if (app && within(hit.at, e.date, absorbWindow)) return;
                bool reported = e.resolved || hooks_.reportWaiting(id) ||
                                (lastLockSignalAt_ && !(*lastLockSignalAt_ < e.date));
                if (!reported) {
                    recordOpening(*index, t.kind, t.name);
                    if (app) watchedThisSitting_[t] = id;
                    capture_.beginOpening(id, hit.at);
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
        std::optional<Date> provedAt = hooks_.ownerProvedAt();
        if (provedAt && within(*provedAt, hit.at, absorbWindow)) return;
        auto mapped = watchedThisSitting_.find(t);
        if (mapped != watchedThisSitting_.end()) {
            if (auto index = store_.indexOf(mapped->second)) recordOpening(*index, t.kind, t.name);
            return;
        }
    }
    if (capture_.bursting()) return;
    if (store_.unlockInHand()) endCurrentUnlock();
    store_.forgetProof(Purpose::confirmUnlock);
    UUID id = newUnlock(hit.at, t.kind, t.name, up);
    if (app) watchedThisSitting_[t] = id;
}

bool UnlockIntake::recordTriggerUnlock(const std::string& kind) {
    if (!store_.armed.get() || triggerUnlockKinds().count(kind) == 0 || capture_.bursting()) return false;
    if (store_.unlockInHand()) endCurrentUnlock();
    store_.forgetProof(Purpose::confirmUnlock);
    newUnlock(parts_.now(), kind, std::string(), uptimeNs());
    return true;
}

void UnlockIntake::endCurrentUnlock() {
    std::optional<UUID> inHand = store_.unlockInHand();
    if (!inHand || !store_.event(*inHand)) {
        hooks_.closeConfirm();
        return;
    }
    alertWait_.cancel();
    UUID id = *inHand;
    hooks_.setInHand(std::nullopt);
    hooks_.closeConfirm();
    store_.forgetProof(Purpose::confirmUnlock);
    store_.reportUnconfirmed(id, "unlock");
    const UnlockEvent* reported = store_.event(id);
    if (!reported) return;
    UnlockEvent copy = *reported;
    if (store_.armed.get() && !hooks_.reportingForQuit() && store_.unconfirmedUnlock) store_.unconfirmedUnlock(copy);
    postEndNotice(copy);
}

void UnlockIntake::lockSignalled(Date date) {
    lastLockSignalAt_ = date;
    newSitting();
}

UUID UnlockIntake::newUnlock(Date date, std::optional<std::string> triggerKindGiven,
                             const std::optional<std::string>& triggerName, std::uint64_t up) {
    if (store_.historyUnlocked.get()) store_.lockHistory();
    UnlockEvent e = parts_.vault->newEvent(date, {}, UnlockEvent::VaultPhoto::Kind::unlock);
    if (triggerKindGiven) {
        e.trigger = UnlockEvent::Trigger{*triggerKindGiven, triggerName.value_or("")};
        e.watchedOpenings = 1;
    }
    e.photoPending = true;
    UUID id = e.id;
    events_.modify([&](std::vector<UnlockEvent>& list) { list.insert(list.begin(), e); });
    hooks_.setInHand(id);
    store_.save(store_.armed.get());

    if (parts_.alertWatch) {
        WatchedUnlock watched;
        watched.eventID = id;
        watched.at = date;
        watched.kind = triggerKindGiven.value_or("unlock");
        watched.wrongPINs = 0;
        if (triggerKindGiven) watched.targetName = triggerName.value_or("");
        parts_.alertWatch->watchUnlock(watched);
    }

    capture_.begin(id, date, up);
    return id;
}

void UnlockIntake::recordOpening(std::size_t index, const std::string& kind, const std::string& name) {
    if (index >= store_.events.get().size()) return;
    UnlockEvent e = store_.events.get()[index];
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
    (void)store_.updateEvent(e.id, [&](UnlockEvent& listed) { listed = e; });
    store_.save(store_.armed.get());
}

void UnlockIntake::postEndNotice(const UnlockEvent& e) {
    if (!parts_.notifier) return;
    std::optional<UnlockEvent::Trigger> opening = e.trigger;
    if (!opening && !e.alsoOpened.empty()) opening = e.alsoOpened.front();
    auto* opened = dynamic_cast<OpenedNotifying*>(parts_.notifier.get());
    if (opening && opened)
        opened->notifyOpened(opening->kind, opening->name, e.date, e.wrongPINs, e.wrongAnswers);
    else
        parts_.notifier->notifyUnlocked(e.date, e.wrongPINs, e.wrongAnswers);
}

}  // namespace vestagon
