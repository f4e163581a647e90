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

/// The facts of an unlock's alert, with the photos read of its files. Touches nothing but its arguments.
AlertFacts factsFor(const UnlockEvent& e, std::vector<platform::Data> photos, bool quitting,
                    std::optional<std::string> video) {
    AlertFacts facts;
    facts.eventID = e.id;
    facts.unlockAt = e.date;
    facts.wrongPINs = e.wrongPINs;
    facts.photos = std::move(photos);
    if (e.photoProblem)
        facts.reason = std::string(text(*e.photoProblem));
    else if (facts.photos.empty())
        facts.reason = (e.photoPending && quitting) ? "closed_early" : "camera_failed";
    facts.kind = alertCode(e);
    facts.location = e.location;
    if (auto opening = firstOpening(e)) {
        facts.targetName = opening->name;
        facts.opens = e.watchedOpenings;
    }
    facts.video = std::move(video);
    return facts;
}

std::vector<platform::Data> readPhotos(const std::vector<std::filesystem::path>& paths) {
    std::vector<platform::Data> photos;
    for (const auto& path : paths)
        if (auto read = platform::readFile(path); read.ok()) photos.push_back(std::move(*read.data));
    return photos;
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

AlertHandOff::~AlertHandOff() {
    // A road waiting for room wakes, finds the store gone and ends.
    if (room_) room_->resolve();
}

std::optional<std::string> AlertHandOff::clipMarker(const UnlockEvent& e) const {
    if (withoutClip_.count(e.id) != 0 || !hasClip(e)) return std::nullopt;
    return (e.vault != UnlockEvent::VaultState::none || parts_.vaultSaving()) ? "vault" : "mac";
}

std::vector<std::filesystem::path> AlertHandOff::photoPaths(const UnlockEvent& e) const {
    std::vector<std::filesystem::path> paths;
    for (const auto& name : e.photoFiles)
        if (auto path = parts_.vault->fileURL(e.id, name)) paths.push_back(std::move(*path));
    return paths;
}

bool AlertHandOff::send(const UnlockEvent& e) {
    if (e.alert == UnlockEvent::AlertState::sent || e.alert == UnlockEvent::AlertState::rejected) return false;
    if (!parts_.alerts || !parts_.alerts->canSendAlerts()) return false;
    bool handed = parts_.alerts->send(factsFor(e, readPhotos(photoPaths(e)), parts_.quitting(), clipMarker(e)));
    if (handed) {
        handed_.insert(e.id);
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
        // Through the road, as a batch: a spell without the service may leave thousands due at once.
        if (cameraOff_ && cameraOff_->id == id) {
            if (cameraOff_->alert != UnlockEvent::AlertState::queued) co_return;
            cameraOffDue_ = true;
            startRoad();
        } else if (const UnlockEvent* e = store_.event(id); e && e->alert == UnlockEvent::AlertState::queued) {
            resendLater(e->id, e->date);
        }
    });
}

void AlertHandOff::resendQueued() {
    if (!parts_.alerts) return;
    // Ids and dates only: a long spell without the service may leave a hundred thousand queued.
    for (const auto& e : store_.events.get())
        if (e.alert == UnlockEvent::AlertState::queued) resendLater(e.id, e.date);
    if (cameraOff_ && cameraOff_->alert == UnlockEvent::AlertState::queued) cameraOffDue_ = true;
    startRoad();
}

void AlertHandOff::resendLater(const UUID& id, platform::Date date) {
    if (dueDates_.emplace(id, date).second) due_.emplace(date, id);
    startRoad();
}

void AlertHandOff::startRoad() {
    if (roadRunning_ || !parts_.alerts || (due_.empty() && !cameraOffDue_)) return;
    roadRunning_ = true;
    road_ = platform::spawn([this, weak = store_.weak_from_this()]() -> platform::Async<void> {
        auto running = road(weak);
        co_await running;
    });
}

platform::Async<void> AlertHandOff::road(std::weak_ptr<KestraneStore> weak) {
    // Only what the store holds is read after a wait, and only while the store, which owns this, is there.
    std::shared_ptr<AlertSending> alerts = parts_.alerts;
    auto onTheirWay = co_await alerts->uploadsOnTheirWay();
    if (!weak.lock()) co_return;
    // The sender knows best what travels now, this run's uploads too: none of them is sent again. The bound
    // counts them once, with what this run handed over and has no result for.
    earlier_ = std::move(onTheirWay);
    earlierOnly_.clear();
    for (const UUID& id : earlier_)
        if (handed_.count(id) == 0) earlierOnly_.insert(id);
    roadHanded_.clear();
    for (;;) {
        auto self = weak.lock();
        if (!self) co_return;
        if (!alerts->canSendAlerts()) break;  // left queued, for the next launch, activation or wake
        if (handed_.size() + earlierOnly_.size() >= mostTravelling) {
            room_.emplace();
            platform::Future<> room = *room_;
            self.reset();
            co_await room;
            continue;
        }
        struct Unread {
            UnlockEvent event;
            std::vector<std::filesystem::path> photos;
            std::optional<std::string> video;
        };
        std::vector<Unread> unread;
        std::optional<AlertFacts> cameraOffFacts;
        if (std::exchange(cameraOffDue_, false) && cameraOff_ && cameraOff_->alert == UnlockEvent::AlertState::queued &&
            !travelling(cameraOff_->id))
            cameraOffFacts = cameraOffAlertFacts();
        while (unread.size() < batchSize && !due_.empty()) {
            const UUID id = due_.begin()->second;
            due_.erase(due_.begin());
            dueDates_.erase(id);
            const UnlockEvent* e = store_.event(id);
            if (!e || e->alert != UnlockEvent::AlertState::queued || travelling(id)) continue;
            unread.push_back({*e, photoPaths(*e), clipMarker(*e)});
        }
        if (unread.empty() && !cameraOffFacts) break;
        const bool quitting = parts_.quitting();
        self.reset();
        auto reading = platform::onWorker([unread = std::move(unread), quitting] {
            std::vector<AlertFacts> batch;
            batch.reserve(unread.size());
            for (const auto& u : unread) batch.push_back(factsFor(u.event, readPhotos(u.photos), quitting, u.video));
            return batch;
        });
        std::vector<AlertFacts> batch = co_await reading;
        if (cameraOffFacts) batch.insert(batch.begin(), std::move(*cameraOffFacts));
        if (!weak.lock()) co_return;
        auto sending = alerts->sendBatch(std::move(batch));
        auto started = co_await sending;
        if (!weak.lock()) co_return;
        handed_.insert(started.begin(), started.end());
        roadHanded_.insert(started.begin(), started.end());
    }
    roadRunning_ = false;
    due_.clear();
    dueDates_.clear();
    cameraOffDue_ = false;
}

void AlertHandOff::result(const UUID& id, AlertSenderResult result) {
    if (result != AlertSenderResult::retryLater) retries_.erase(id);
    handed_.erase(id);
    earlier_.erase(id);
    earlierOnly_.erase(id);
    roadHanded_.erase(id);
    if (room_ && handed_.size() + earlierOnly_.size() < mostTravelling) {
        auto room = std::move(*room_);
        room_.reset();
        room.resolve();
    }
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

AlertFacts AlertHandOff::cameraOffAlertFacts() const {
    AlertFacts facts;
    facts.eventID = cameraOff_->id;
    facts.unlockAt = cameraOff_->at;
    facts.reason = "camera_denied";
    facts.kind = "CAMERA_OFF";
    return facts;
}

void AlertHandOff::sendCameraOff() {
    if (!cameraOff_ || cameraOff_->alert == UnlockEvent::AlertState::sent ||
        cameraOff_->alert == UnlockEvent::AlertState::rejected || !parts_.alerts || !parts_.alerts->canSendAlerts())
        return;
    if (!parts_.alerts->send(cameraOffAlertFacts())) return;
    handed_.insert(cameraOff_->id);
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
