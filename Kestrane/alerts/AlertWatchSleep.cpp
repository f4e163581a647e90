// The check-in watch around sleep, wake, shut-down, quitting and update installs: the beats that tell
// the service why this computer falls silent, and the short hold of a system sleep.
#include "Kestrane/alerts/AlertWatch.h"

#include <cmath>

#include "Kestrane/account/WatchLog.h"
#include "platform/runtime/After.h"

namespace vestagon {

using platform::Public;
using platform::UUID;

namespace {

double uptimeSeconds() { return platform::clockSeconds(platform::ClockKind::uptime); }

}  // namespace

void AlertWatch::holdSleep(platform::SystemPower::Allow allow, SleepKind kind) {
    if (c_.inert) {
        allow();
        return;
    }
    // A power-off was told by its notice already; the hold only waits for what is on its way.
    if (kind == SleepKind::sleep) willSleep(SleepKind::sleep);
    // A beat waiting out a retry goes now; one waiting out the spacing goes at its end.
    const auto now = c_.now();
    if (outbox_.bringBeatForward(beatPaceEnd(now).value_or(now))) outboxPass();
    auto ops = sleepHoldOps();
    if (!sleepHolds_.empty()) {
        // Announced again while the last announcement is held: one hold for both, let go together, so that a
        // storm of announcements holds one sleep at a time.
        auto& hold = *sleepHolds_.back();
        hold.ops.insert(ops.begin(), ops.end());
        hold.allows.push_back(std::move(allow));
        recheckSleepHolds();
        return;
    }
    if (ops.empty()) {
        watchLog().notice("sleep: nothing on its way, let go at once");
        allow();
        return;
    }
    auto hold = std::make_shared<SleepHold>();
    hold->ops = std::move(ops);
    hold->askedUptime = uptimeSeconds();
    hold->allows.push_back(std::move(allow));
    sleepHolds_.push_back(hold);
    watchLog().notice("sleep: held for {} request(s), cap {} s", static_cast<std::int64_t>(hold->ops.size()),
                      c_.sleepHoldSeconds);
    std::weak_ptr<AlertWatch> weak = weak_from_this();
    auto cap = c_.waitOutSleepCap;
    const double seconds = c_.sleepHoldSeconds;
    hold->cap = platform::spawn([weak, held = std::weak_ptr<SleepHold>(hold), cap, seconds]() -> platform::Async<void> {
        auto waiting = cap(seconds);
        co_await waiting;
        // A hold gone with its watch has let its sleep go.
        auto self = weak.lock();
        auto capped = held.lock();
        if (!self || !capped) co_return;
        self->letSleepGo(*capped, "cap");
        std::erase(self->sleepHolds_, capped);
    });
    recheckSleepHolds();
}

std::set<UUID> AlertWatch::sleepHoldOps() const {
    std::set<UUID> ops;
    const AlertWatchOp* latest = outbox_.latestBeat();
    for (const auto& op : outbox_.ops) {
        if (op.abandoned || op.isWaiting()) continue;
        const bool wanted = (latest && op.id == latest->id) || op.route == AlertWatchRoute::cancel ||
                            op.route == AlertWatchRoute::release;
        if (!wanted) continue;
        if (const SendState* send = sendState(op.sendKey()); send && send->ordinaryOut) ops.insert(op.id);
    }
    // The newest beat waiting out the spacing goes before the cap: the hold waits for it too.
    if (latest && latest->isWaiting() && latest->notBefore && latest->notBefore->since(c_.now()) < c_.sleepHoldSeconds)
        ops.insert(latest->id);
    return ops;
}

void AlertWatch::recheckSleepHolds() {
    if (sleepHolds_.empty()) return;
    std::set<UUID> present;
    for (const auto& op : outbox_.ops)
        if (!op.abandoned) present.insert(op.id);
    auto holds = sleepHolds_;
    for (const auto& hold : holds) {
        std::erase_if(hold->ops, [&](const UUID& id) { return !present.count(id); });
        if (hold->ops.empty()) letSleepGo(*hold, "done");
    }
    std::erase_if(sleepHolds_, [](const auto& hold) { return hold->allows.empty(); });
}

void AlertWatch::sleepHoldAnswered(const UUID& id, int status) {
    if (sleepHolds_.empty()) return;
    auto holds = sleepHolds_;
    for (const auto& hold : holds)
        if (hold->ops.erase(id) && hold->ops.empty()) letSleepGo(*hold, "answered " + std::to_string(status));
    std::erase_if(sleepHolds_, [](const auto& hold) { return hold->allows.empty(); });
}

void AlertWatch::letSleepGo(SleepHold& hold, const std::string& reason) {
    if (hold.allows.empty()) return;
    double elapsed = (uptimeSeconds() - hold.askedUptime) * 1000.0;
    auto ms = std::isfinite(elapsed) && elapsed > 0 ? static_cast<std::int64_t>(elapsed + 1e-6) : 0;
    hold.cap.cancel();
    for (auto& allow : std::exchange(hold.allows, {})) allow();
    watchLog().notice("sleep: let go after {} ms ({})", ms, Public(reason));
}

void AlertWatch::willSleep(SleepKind kind) {
    if (c_.inert) return;
    if (kind == SleepKind::shutDown) powerOffSeen_ = true;
    watchLog().notice("will sleep: {}, on {}, declared already {}",
                      Public(kind == SleepKind::sleep ? "sleep" : "shut-down"), isOn_, isAsleep_);
    handOverForSleep();
    if (!isOn_) return;
    if (kind == SleepKind::sleep && isAsleep_) return;
    isAsleep_ = true;
    stopHeartbeat();
    if (!mayCheckIn()) return;
    queueBeat(true, true, true, true, std::nullopt);
    if (kind == SleepKind::shutDown) {
        if (auto mark = c_.sessionMark())
            c_.defaults->setData("watch.shutDownMark", platform::dataFrom(platform::dump(*mark)));
        shutDownTask_.cancel();
        shutDownTask_ = platform::after(120.0, platform::weakly(shared_from_this(), &AlertWatch::declareAwake));
    }
}

void AlertWatch::handOverForSleep() {
    auto bearer = token();
    if (!signedIn() || !bearer) return;
    const auto now = c_.now();
    auto cancelled = outbox_.abandonedToCancel(now, true);
    auto handed = outbox_.cancelsAndReleasesWaiting();
    cancelOpTasks(cancelled);
    for (const auto& op : handed) {
        watchLog().notice("sleep: {} handed over ahead of its order", Public(std::string(rawValue(op.route))));
        auto attempt = outbox_.markSent(op.id, now);
        sendOnChannels(op, attempt, *bearer);
    }
    // A sleep told again (the notice, then the power message; a storm of them) changes nothing here.
    if (!cancelled.empty() || !handed.empty()) saveOutbox();
}

void AlertWatch::didWake() {
    if (c_.inert) return;
    watchLog().notice("woke: on {}, declared asleep {}", isOn_, isAsleep_);
    declareAwake();
    outboxPass();
}

void AlertWatch::declareAwake() {
    powerOffSeen_ = false;
    shutDownTask_.cancel();
    if (!isOn_ || isUpdating_) return;
    const bool wasAsleep = isAsleep_;
    isAsleep_ = false;
    if (mayCheckIn()) queueBeat(true, false, wasAsleep, true, std::nullopt);
    startHeartbeat();
}

void AlertWatch::willTerminate() {
    if (c_.inert) return;
    stopHeartbeat();
    if (isOn_ && !powerOffSeen_ && !isUpdating_ && toldOn() && signedIn()) queueBeat(false, false, true, true, "quit");
    handOverNow();
}

void AlertWatch::updating() {
    if (c_.inert || !isOn_ || isUpdating_) return;
    isUpdating_ = true;
    watchLog().notice("updating: told on {}, declared asleep {}", toldOn(), isAsleep_);
    stopHeartbeat();
    if (toldOn() && signedIn()) {
        c_.defaults->setBool("watch.updating", true);
        if (!isAsleep_) queueBeat(false, false, true, true, "updating");
    }
}

void AlertWatch::updateOver() {
    if (c_.inert || !isUpdating_) return;
    isUpdating_ = false;
    c_.defaults->removeObjectForKey("watch.updating");
    if (!isOn_) return;
    isAsleep_ = false;
    if (mayCheckIn()) queueBeat(true, false, true, true, std::nullopt);
    startHeartbeat();
}

}  // namespace vestagon
