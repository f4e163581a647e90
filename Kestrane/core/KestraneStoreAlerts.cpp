// The e-mail alert of an unconfirmed unlock and of camera access switched off: what it carries, how its
// state follows the sender's results, and when it is tried again.
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/WatchHitWording.h"
#include "platform/foundation/Files.h"

namespace vestagon {

using platform::UUID;

namespace {

bool hasClip(const UnlockEvent& e) { return e.videoFile.has_value() || !e.openingClips.empty(); }

std::optional<UnlockEvent::Trigger> firstOpening(const UnlockEvent& e) {
    if (e.trigger) return e.trigger;
    if (!e.alsoOpened.empty()) return e.alsoOpened.front();
    return std::nullopt;
}

std::optional<std::string> alertCode(const UnlockEvent& e) {
    if (auto opening = firstOpening(e)) {
        const std::string& kind = opening->kind;
        if (watchHitKinds().count(kind) || alarmTriggerKinds().count(kind) || kind == "idle-return") return kind;
    }
    if (e.wrongAnswers > 0) return "APP_ANSWER";
    if (e.attemptOnly && e.wrongPINs > 0) return "APP_PIN";
    return std::nullopt;
}

// The n-th retry of one alert waits this long; none from the sixth on.
std::optional<double> retryWait(int n) {
    if (n == 1) return 30.0;
    if (n == 2) return 120.0;
    if (n >= 3 && n <= 5) return 600.0;
    return std::nullopt;
}

}  // namespace

bool KestraneStore::sendAlert(const UnlockEvent& e) {
    if (e.alert == UnlockEvent::AlertState::sent || e.alert == UnlockEvent::AlertState::rejected) return false;
    if (!collaborators_.alerts || !collaborators_.alerts->canSendAlerts()) return false;
    AlertFacts facts;
    facts.eventID = e.id;
    facts.unlockAt = e.date;
    facts.wrongPINs = e.wrongPINs;
    for (const auto& name : e.photoFiles)
        if (auto path = collaborators_.vault->fileURL(e.id, name)) {
            auto read = platform::readFile(*path);
            if (read.ok()) facts.photos.push_back(*read.data);
        }
    if (e.photoProblem)
        facts.reason = std::string(text(*e.photoProblem));
    else if (facts.photos.empty())
        facts.reason = (e.photoPending && reportingForQuit_) ? "closed_early" : "camera_failed";
    facts.kind = alertCode(e);
    facts.location = e.location;
    if (auto opening = firstOpening(e)) {
        facts.targetName = opening->name;
        facts.opens = e.watchedOpenings;
    }
    if (alertsWithoutClip_.count(e.id) == 0 && hasClip(e))
        facts.video = (e.vault != UnlockEvent::VaultState::none || collaborators_.vaultSaving()) ? "vault" : "mac";
    bool handed = collaborators_.alerts->send(facts);
    if (handed) {
        const UnlockEvent* listed = event(e.id);
        if (listed && listed->alert != UnlockEvent::AlertState::queued) {
            updateEvent(e.id, [](UnlockEvent& ev) { ev.alert = UnlockEvent::AlertState::queued; });
            save(armed.get());
        }
    }
    return handed;
}

bool KestraneStore::sendAlert(const UUID& id) {
    const UnlockEvent* e = event(id);
    if (!e) return false;
    UnlockEvent copy = *e;
    return sendAlert(copy);
}

void KestraneStore::scheduleAlertRetry(const UUID& id) {
    int n = ++alertRetries_[id];
    auto wait = retryWait(n);
    if (!wait) return;
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    platform::spawn([weak, id, seconds = *wait]() -> platform::Async<void> {
        co_await platform::sleepFor(seconds);
        auto self = weak.lock();
        if (!self || !self->collaborators_.alerts || !self->collaborators_.alerts->canSendAlerts()) co_return;
        auto onTheirWay = co_await self->collaborators_.alerts->uploadsOnTheirWay();
        if (onTheirWay.count(id) != 0) co_return;
        if (self->cameraOff_ && self->cameraOff_->id == id) {
            if (self->cameraOff_->alert == UnlockEvent::AlertState::queued) self->sendCameraOffAlert();
        } else if (const UnlockEvent* e = self->event(id); e && e->alert == UnlockEvent::AlertState::queued) {
            self->sendAlert(id);
        }
    });
}

platform::Async<void> KestraneStore::resendQueuedAlerts(std::vector<UnlockEvent> queued) {
    if (!collaborators_.alerts) co_return;
    auto self = shared_from_this();
    auto onTheirWay = co_await collaborators_.alerts->uploadsOnTheirWay();
    for (const auto& q : queued) {
        if (onTheirWay.count(q.id) != 0) continue;
        const UnlockEvent* e = event(q.id);
        if (e && e->alert == UnlockEvent::AlertState::queued) sendAlert(q.id);
    }
    if (cameraOff_ && cameraOff_->alert == UnlockEvent::AlertState::queued && onTheirWay.count(cameraOff_->id) == 0)
        sendCameraOffAlert();
}

void KestraneStore::alertResult(const UUID& id, AlertSenderResult result) {
    if (result != AlertSenderResult::retryLater) alertRetries_.erase(id);
    if (cameraOff_ && cameraOff_->id == id) {
        if (result == AlertSenderResult::retryLater) {
            scheduleAlertRetry(id);
            return;
        }
        cameraOff_->alert = result == AlertSenderResult::delivered ? UnlockEvent::AlertState::sent
                                                                  : UnlockEvent::AlertState::rejected;
        save(armed.get());
        return;
    }
    const UnlockEvent* e = event(id);
    if (!e) {
        // Removed meanwhile: a delivered alert still lets the service drop its own.
        if (result == AlertSenderResult::delivered && collaborators_.alertWatch) collaborators_.alertWatch->release(id);
        return;
    }
    switch (result) {
        case AlertSenderResult::delivered:
            updateEvent(id, [](UnlockEvent& ev) { ev.alert = UnlockEvent::AlertState::sent; });
            save(armed.get());
            if (collaborators_.alertWatch) collaborators_.alertWatch->release(id);
            return;
        case AlertSenderResult::retryLater: scheduleAlertRetry(id); return;
        case AlertSenderResult::rejected:
            if (hasClip(*e) && alertsWithoutClip_.count(id) == 0) {
                alertsWithoutClip_.insert(id);
                if (sendAlert(id)) {
                    if (collaborators_.alertWatch) collaborators_.alertWatch->extend(id);
                    return;
                }
            }
            updateEvent(id, [](UnlockEvent& ev) { ev.alert = UnlockEvent::AlertState::rejected; });
            save(armed.get());
            return;
    }
}

bool KestraneStore::alertStillWanted(const UUID& id) const {
    if (cameraOff_ && cameraOff_->id == id) return cameraOff_->alert == UnlockEvent::AlertState::queued;
    const UnlockEvent* e = event(id);
    return e && e->alert == UnlockEvent::AlertState::queued;
}

void KestraneStore::checkCameraAccess() {
    if (collaborators_.cameraAllowed()) {
        if (cameraOff_) {
            cameraOff_.reset();
            save(armed.get());
        }
        return;
    }
    if (!armed.get() || cameraOff_) return;
    cameraOff_ = CameraOffAlert{UUID::random(), collaborators_.now(), UnlockEvent::AlertState::none};
    save(armed.get());
    sendCameraOffAlert();
    CrossDeviceNotice notice;
    notice.kind = "camera-off";
    notice.at = cameraOff_->at;
    sendNotice(notice);
}

void KestraneStore::sendCameraOffAlert() {
    if (!cameraOff_ || cameraOff_->alert == UnlockEvent::AlertState::sent ||
        cameraOff_->alert == UnlockEvent::AlertState::rejected || !collaborators_.alerts ||
        !collaborators_.alerts->canSendAlerts())
        return;
    AlertFacts facts;
    facts.eventID = cameraOff_->id;
    facts.unlockAt = cameraOff_->at;
    facts.reason = "camera_denied";
    facts.kind = "CAMERA_OFF";
    if (!collaborators_.alerts->send(facts)) return;
    if (cameraOff_ && cameraOff_->alert != UnlockEvent::AlertState::queued) {
        cameraOff_->alert = UnlockEvent::AlertState::queued;
        save(armed.get());
    }
}

}  // namespace vestagon
