// Reporting an unlock nobody confirmed: the alert wait after its capture (30 s, 120 s while the PIN entry
// shows), the wait of up to 8.0 s for its captures, and the report itself.
#include <cmath>

#include "Kestrane/core/KestraneStore.h"

namespace vestagon {

using platform::ClockKind;
using platform::Date;
using platform::UUID;

namespace {
// How often a report wait looks at the captures again.
constexpr double reportCheckInterval = 0.1;
}  // namespace

void KestraneStore::startAlertWait(bool pinShown) {
    if (!currentUnlockID_) return;
    const UnlockEvent* e = event(*currentUnlockID_);
    if (!e || e->resolved) return;
    UUID id = e->id;
    if (reportWaits_.count(id) != 0) return;
    startAlertTask(id, pinShown ? static_cast<std::int64_t>(ownerCheckAlertDelay) : static_cast<std::int64_t>(alertDelay));
    if (pinShown && collaborators_.alertWatch) collaborators_.alertWatch->extend(id);
}

void KestraneStore::startAlertTask(const UUID& id, std::optional<std::int64_t> seconds) {
    auto ranOut = [weak = weak_from_this()](const UUID& waited) {
        auto self = weak.lock();
        if (!self || self->currentUnlockID_ != waited) return;
        self->reportUnconfirmed(waited, "unlock");
        if (!self->armed.get()) return;
        if (const UnlockEvent* e = self->event(waited); e && self->unconfirmedUnlock) self->unconfirmedUnlock(*e);
    };
    auto length = static_cast<std::uint64_t>(std::max<std::int64_t>(seconds.value_or(alertDelay), 0));
    alertWait_.start(id, length, std::move(ranOut));
}

void KestraneStore::reportUnconfirmed(const UUID& id, const std::string& kind) {
    const UnlockEvent* e = event(id);
    if (!e || reportWaits_.count(id) != 0) return;
    if (e->resolved) {
        queueVaultPhotos(id);
        return;
    }
    if (!reportWaitsForExtras(id)) {
        sendReport(id, kind);
        return;
    }
    if (collaborators_.alertWatch) collaborators_.alertWatch->extend(id);
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    reportWaits_[id] = platform::spawn([weak, id, kind]() -> platform::Async<void> {
        auto self = weak.lock();
        if (!self) co_return;
        double deadline = platform::clockSeconds(ClockKind::uptime) + self->extrasWait;
        while (self->reportWaitsForExtras(id) && !self->hurryReports_ &&
               platform::clockSeconds(ClockKind::uptime) < deadline)
            co_await platform::sleepFor(reportCheckInterval);
        self->reportWaits_.erase(id);
        self->sendReport(id, kind);
    });
}

bool KestraneStore::reportWaitsForExtras(const UUID& id) const {
    if (capture_.fixing(id)) return true;
    auto state = clipStates.get().find(id);
    if (state != clipStates.get().end() && state->second.underWay()) return true;
    if (capture_.openingUnderWay(id)) return true;
    if (!capture_.bursting()) return false;
    const UnlockEvent* e = event(id);
    return e && e->photoPending;
}

void KestraneStore::sendReport(const UUID& id, const std::string& kind) {
    if (!updateEvent(id, [](UnlockEvent& e) { e.resolved = true; })) return;
    UnlockEvent e = *event(id);
    std::int64_t wrong = e.wrongPINs + e.wrongAnswers;
    if (!e.trigger && !e.attemptOnly && collaborators_.unlockLog)
        collaborators_.unlockLog->record(
            id, e.date, wrong > 0 ? UnlockLogEntry::Outcome::wrongPIN : UnlockLogEntry::Outcome::unconfirmed, wrong);
    bool handed = sendAlert(id);
    bool owed = !handed && event(id)->alert == UnlockEvent::AlertState::none && collaborators_.alerts &&
                collaborators_.alerts->alertsWillSend();
    if (owed) updateEvent(id, [](UnlockEvent& ev) { ev.alert = UnlockEvent::AlertState::queued; });
    save(armed.get());
    if (handed) {
        // The service keeps waiting while the e-mail alert travels.
        if (collaborators_.alertWatch) collaborators_.alertWatch->extend(id);
    } else if (owed) {
        platform::Logger("watch").notice("report: email owed, not handed over; held copy kept");
        scheduleAlertRetry(id);
    } else {
        auto alert = event(id)->alert;
        if (alert != UnlockEvent::AlertState::queued && alert != UnlockEvent::AlertState::rejected &&
            collaborators_.alertWatch)
            collaborators_.alertWatch->release(id);
    }
    const UnlockEvent& reported = *event(id);
    std::optional<UnlockEvent::Trigger> opening = reported.trigger;
    if (!opening && !reported.alsoOpened.empty()) opening = reported.alsoOpened.front();
    CrossDeviceNotice notice;
    notice.kind = opening ? opening->kind : kind;
    notice.at = reported.date;
    if (reported.location) notice.place = reported.location->place;
    if (opening) notice.targetName = opening->name;
    sendNotice(notice);
    queueVaultPhotos(id);
}

}  // namespace vestagon
