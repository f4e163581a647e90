// The e-mail alert of an unconfirmed unlock and of camera access switched off: what it carries, how its
// state follows the sender's results, and when it is tried again.
#include "Kestrane/core/AlertHandOff.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/WatchHitWording.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"

namespace vestagon {

using platform::UUID;

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("watch");
    return logger;
}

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

AlertHandOff::AlertHandOff(KestraneStore& store, Parts parts, DeviceNotices& notices)
    : store_(store), parts_(std::move(parts)), notices_(notices) {}

bool AlertHandOff::send(const UnlockEvent& e) {
    if (e.alert == UnlockEvent::AlertState::sent || e.alert == UnlockEvent::AlertState::rejected) return false;
    if (!parts_.alerts || !parts_.alerts->canSendAlerts()) return false;
    AlertFacts facts;
    facts.eventID = e.id;
    facts.unlockAt = e.date;
    facts.wrongPINs = e.wrongPINs;
    for (const auto& name : e.photoFiles)
        if (auto path = parts_.vault->fileURL(e.id, name)) {
            auto read = platform::readFile(*path);
            if (read.ok()) facts.photos.push_back(*read.data);
        }
    if (e.photoProblem)
        facts.reason = std::string(text(*e.photoProblem));
    else if (facts.photos.empty())
        facts.reason = (e.photoPending && parts_.quitting()) ? "closed_early" : "camera_failed";
    facts.kind = alertCode(e);
    facts.location = e.location;
    if (auto opening = firstOpening(e)) {
        facts.targetName = opening->name;
        facts.opens = e.watchedOpenings;
    }
    if (withoutClip_.count(e.id) == 0 && hasClip(e))
        facts.video = (e.vault != UnlockEvent::VaultState::none || parts_.vaultSaving()) ? "vault" : "mac";
    bool handed = parts_.alerts->send(facts);
    if (handed) {
        const UnlockEvent* listed = store_.event(e.id);
        if (listed && listed->alert != UnlockEvent::AlertState::queued) {
            setAlert(e.id, UnlockEvent::AlertState::queued);
            save();
        }
    }
    return handed;
}

bool AlertHandOff::send(const UUID& id) {
    const UnlockEvent* e = store_.event(id);
    if (!e) return false;
    UnlockEvent copy = *e;
    return send(copy);
}

void AlertHandOff::report(const UUID& id) {
    bool handed = send(id);
    bool owed = !handed && store_.event(id)->alert == UnlockEvent::AlertState::none && parts_.alerts &&
                parts_.alerts->alertsWillSend();
    if (owed) setAlert(id, UnlockEvent::AlertState::queued);
    save();
    if (handed) {
        // The service keeps waiting while the e-mail alert travels.
        if (parts_.alertWatch) parts_.alertWatch->extend(id);
    } else if (owed) {
        log().notice("report: email owed, not handed over; held copy kept");
        scheduleRetry(id);
    } else {
        auto alert = store_.event(id)->alert;
        if (alert != UnlockEvent::AlertState::queued && alert != UnlockEvent::AlertState::rejected && parts_.alertWatch)
            parts_.alertWatch->release(id);
    }
}

void AlertHandOff::scheduleRetry(const UUID& id) {
    int n = ++retries_[id];
    auto wait = retryWait(n);
    if (!wait) return;
    std::weak_ptr<KestraneStore> weak = store_.weak_from_this();
    platform::spawn([weak, this, id, seconds = *wait]() -> platform::Async<void> {
        co_await platform::sleepFor(seconds);
        // The store, and with it this hand-off, stays until the retry is handed over.
        auto self = weak.lock();
        if (!self || !parts_.alerts || !parts_.alerts->canSendAlerts()) co_return;
        auto onTheirWay = co_await parts_.alerts->uploadsOnTheirWay();
        if (onTheirWay.count(id) != 0) co_return;
        if (cameraOff_ && cameraOff_->id == id) {
            if (cameraOff_->alert == UnlockEvent::AlertState::queued) sendCameraOff();
        } else if (const UnlockEvent* e = store_.event(id); e && e->alert == UnlockEvent::AlertState::queued) {
            send(id);
        }
    });
}

platform::Async<void> AlertHandOff::resendQueued(std::vector<UnlockEvent> queued) {
    if (!parts_.alerts) co_return;
    // The store, and with it this hand-off, stays until the alerts are handed over.
    auto keep = store_.shared_from_this();
    auto onTheirWay = co_await parts_.alerts->uploadsOnTheirWay();
    for (const auto& q : queued) {
        if (onTheirWay.count(q.id) != 0) continue;
        const UnlockEvent* e = store_.event(q.id);
        if (e && e->alert == UnlockEvent::AlertState::queued) send(q.id);
    }
    if (cameraOff_ && cameraOff_->alert == UnlockEvent::AlertState::queued && onTheirWay.count(cameraOff_->id) == 0)
        sendCameraOff();
}

void AlertHandOff::result(const UUID& id, AlertSenderResult result) {
    if (result != AlertSenderResult::retryLater) retries_.erase(id);
    if (cameraOff_ && cameraOff_->id == id) {
        if (result == AlertSenderResult::retryLater) {
            scheduleRetry(id);
            return;
        }
        cameraOff_->alert = result == AlertSenderResult::delivered ? UnlockEvent::AlertState::sent
                                                                   : UnlockEvent::AlertState::rejected;
        save();
        return;
    }
    const UnlockEvent* e = store_.event(id);
    if (!e) {
        // Removed meanwhile: a delivered alert still lets the service drop its own.
        if (result == AlertSenderResult::delivered && parts_.alertWatch) parts_.alertWatch->release(id);
        return;
    }
    switch (result) {
        case AlertSenderResult::delivered:
            setAlert(id, UnlockEvent::AlertState::sent);
            save();
            if (parts_.alertWatch) parts_.alertWatch->release(id);
            return;
        case AlertSenderResult::retryLater: scheduleRetry(id); return;
        case AlertSenderResult::rejected:
            if (hasClip(*e) && withoutClip_.count(id) == 0) {
                withoutClip_.insert(id);
                if (send(id)) {
                    if (parts_.alertWatch) parts_.alertWatch->extend(id);
                    return;
                }
            }
            setAlert(id, UnlockEvent::AlertState::rejected);
            save();
            return;
    }
}

bool AlertHandOff::stillWanted(const UUID& id) const {
    if (cameraOff_ && cameraOff_->id == id) return cameraOff_->alert == UnlockEvent::AlertState::queued;
    const UnlockEvent* e = store_.event(id);
    return e && e->alert == UnlockEvent::AlertState::queued;
}

void AlertHandOff::checkCameraAccess() {
    if (parts_.cameraAllowed()) {
        if (cameraOff_) {
            cameraOff_.reset();
            save();
        }
        return;
    }
    if (!store_.armed.get() || cameraOff_) return;
    cameraOff_ = CameraOffAlert{UUID::random(), parts_.now(), UnlockEvent::AlertState::none};
    save();
    sendCameraOff();
    CrossDeviceNotice notice;
    notice.kind = "camera-off";
    notice.at = cameraOff_->at;
    notices_.send(notice);
}

void AlertHandOff::sendCameraOff() {
    if (!cameraOff_ || cameraOff_->alert == UnlockEvent::AlertState::sent ||
        cameraOff_->alert == UnlockEvent::AlertState::rejected || !parts_.alerts || !parts_.alerts->canSendAlerts())
        return;
    AlertFacts facts;
    facts.eventID = cameraOff_->id;
    facts.unlockAt = cameraOff_->at;
    facts.reason = "camera_denied";
    facts.kind = "CAMERA_OFF";
    if (!parts_.alerts->send(facts)) return;
    if (cameraOff_ && cameraOff_->alert != UnlockEvent::AlertState::queued) {
        cameraOff_->alert = UnlockEvent::AlertState::queued;
        save();
    }
}

void AlertHandOff::setAlert(const UUID& id, UnlockEvent::AlertState state) {
    store_.updateEvent(id, [state](UnlockEvent& e) { e.alert = state; });
}

void AlertHandOff::save() { store_.save(store_.armed.get()); }

}  // namespace vestagon
