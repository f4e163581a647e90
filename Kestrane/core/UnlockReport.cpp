// Reporting an unlock nobody confirmed: the alert wait after its capture (30 s, 120 s while the PIN entry
// shows), the wait of up to 8.0 s for its captures, and the report itself.
#include "Kestrane/core/UnlockReport.h"

#include <algorithm>

#include "Kestrane/core/KestraneStore.h"
#include "platform/runtime/After.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

using platform::ClockKind;
using platform::UUID;

namespace {

// The alert wait of an unlock, and of one whose PIN entry shows.
constexpr std::uint64_t alertDelay = 30;
constexpr std::uint64_t ownerCheckAlertDelay = 120;
// The longest a report waits for the captures of its unlock.
constexpr double extrasWait = 8.0;
// How often a report wait looks at the captures again.
constexpr double reportCheckInterval = 0.1;
// How long a quit lets the report waits run before it hurries them.
constexpr double quitAlertWait = 3.0;

}  // namespace

UnlockReport::UnlockReport(KestraneStore& store, Parts parts) : store_(store), parts_(std::move(parts)) {}

void UnlockReport::startAlertWait(bool pinShown) {
    auto inHand = store_.unlockInHand();
    if (!inHand) return;
    const UnlockEvent* e = store_.event(*inHand);
    if (!e || e->resolved) return;
    UUID id = e->id;
    if (waiting(id)) return;
    startAlertTask(id, static_cast<std::int64_t>(pinShown ? ownerCheckAlertDelay : alertDelay));
    if (pinShown && parts_.alertWatch) parts_.alertWatch->extend(id);
}

void UnlockReport::startAlertTask(const UUID& id, std::optional<std::int64_t> seconds) {
    auto ranOut = [weak = store_.weak_from_this(), this](const UUID& waited) {
        auto self = weak.lock();
        if (!self || store_.unlockInHand() != waited) return;
        reportUnconfirmed(waited, "unlock");
        if (!store_.armed.get()) return;
        if (const UnlockEvent* e = store_.event(waited); e && store_.unconfirmedUnlock) store_.unconfirmedUnlock(*e);
    };
    auto length = static_cast<std::uint64_t>(std::max<std::int64_t>(seconds.value_or(alertDelay), 0));
    parts_.wait.start(id, length, std::move(ranOut));
}

void UnlockReport::reportUnconfirmed(const UUID& id, const std::string& kind) {
    const UnlockEvent* e = store_.event(id);
    if (!e || waiting(id)) return;
    if (e->resolved) {
        parts_.capture.queueVaultPhotos(id);
        return;
    }
    if (!waitsForExtras(id)) {
        send(id, kind);
        return;
    }
    if (parts_.alertWatch) parts_.alertWatch->extend(id);
    waits_[id] = platform::spawn([weak = store_.weak_from_this(), this, id, kind]() -> platform::Async<void> {
        // The store, and with it this report, stays until the report is sent.
        auto self = weak.lock();
        if (!self) co_return;
        double deadline = platform::clockSeconds(ClockKind::uptime) + extrasWait;
        while (waitsForExtras(id) && !hurried_ && platform::clockSeconds(ClockKind::uptime) < deadline)
            co_await platform::sleepFor(reportCheckInterval);
        waits_.erase(id);
        send(id, kind);
    });
}

void UnlockReport::reportUnconfirmed(const std::vector<UUID>& ids, const std::string& kind) {
    heldLines_.emplace();
    for (const auto& id : ids) reportUnconfirmed(id, kind);
    auto lines = std::move(*heldLines_);
    heldLines_.reset();
    if (!lines.empty() && parts_.unlockLog) parts_.unlockLog->recordAll(lines);
}

std::optional<UnlockLogEntry> UnlockReport::logLine(const UnlockEvent& e) {
    if (e.trigger || e.attemptOnly) return std::nullopt;
    std::int64_t wrong = e.wrongPINs + e.wrongAnswers;
    return UnlockLogEntry{e.id, e.date,
                          wrong > 0 ? UnlockLogEntry::Outcome::wrongPIN : UnlockLogEntry::Outcome::unconfirmed, wrong};
}

platform::Async<void> UnlockReport::finishWaits() {
    std::vector<platform::Task<void>> waits;
    for (const auto& [id, task] : waits_) waits.push_back(task);
    if (waits.empty()) co_return;
    auto hurryUp = [this](KestraneStore&) { hurried_ = true; };
    auto hurry = platform::after(quitAlertWait, platform::weakly(store_.shared_from_this(), hurryUp));
    // Each report wait ends by itself within its 8.0 s, and at its next check once hurried.
    for (auto& wait : waits) co_await wait.value();
    hurry.cancel();
    hurried_ = false;
}

bool UnlockReport::waitsForExtras(const UUID& id) const {
    if (parts_.capture.fixing(id)) return true;
    const auto& states = store_.clipStates.get();
    auto state = states.find(id);
    if (state != states.end() && state->second.underWay()) return true;
    if (parts_.capture.openingUnderWay(id)) return true;
    if (!parts_.capture.bursting()) return false;
    const UnlockEvent* e = store_.event(id);
    return e && e->photoPending;
}

void UnlockReport::send(const UUID& id, const std::string& kind) {
    if (!store_.updateEvent(id, [](UnlockEvent& e) { e.resolved = true; })) return;
    if (auto line = logLine(*store_.event(id)); line && parts_.unlockLog) {
        if (heldLines_)
            heldLines_->push_back(*line);
        else
            parts_.unlockLog->record(line->id, line->at, line->outcome, line->wrongTries);
    }
    parts_.alerts.report(id);
    const UnlockEvent& reported = *store_.event(id);
    std::optional<UnlockEvent::Trigger> opening = reported.trigger;
    if (!opening && !reported.alsoOpened.empty()) opening = reported.alsoOpened.front();
    CrossDeviceNotice notice;
    notice.kind = opening ? opening->kind : kind;
    notice.at = reported.date;
    if (reported.location) notice.place = reported.location->place;
    if (opening) notice.targetName = opening->name;
    parts_.notices.send(notice);
    parts_.capture.queueVaultPhotos(id);
}

}  // namespace vestagon
