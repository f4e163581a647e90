// Turning the guard on and off.
#include <cmath>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/KestraneStoreRoads.h"
#include "Kestrane/owner/UnreadableSecret.h"

namespace vestagon {

using platform::Date;

namespace {

std::string sourceWord(const ArmSource& source) {
    switch (source.kind()) {
        case ArmSource::Case::owner: return "owner";
        case ArmSource::Case::schedule: return "schedule";
        case ArmSource::Case::remote: return "remote";
        case ArmSource::Case::phoneAway: return "iphone-away";
    }
    return "owner";
}

}  // namespace

void KestraneStore::turnOn(const ArmSource& source) {
    if (armed.get()) return;
    // While the screen is locked the states are taken as they are: reading could bring up a prompt.
    if (!parts_.monitor || !parts_.monitor->lockState()) {
        if (parts_.secretItems.offMainActor) {
            // The keychain answers off the main actor: the guard goes on, or says why not, once it has.
            platform::spawn([self = shared_from_this(), source]() -> platform::Async<void> {
                auto reading = self->readSecretStates();
                co_await reading;
                self->turnOnWithStates(source);
            });
            return;
        }
        refreshSecretStates();
    }
    turnOnWithStates(source);
}

void KestraneStore::turnOnWithStates(const ArmSource& source) {
    if (armed.get()) return;
    bool pinUnknown = pinState.get() == KeychainPresence::unknown;
    bool answerUnknown = secretAnswerState.get() == KeychainPresence::unknown;
    if (pinUnknown || answerUnknown) {
        UnreadableSecret which = pinUnknown && answerUnknown ? UnreadableSecret::both
                                 : pinUnknown                ? UnreadableSecret::pin
                                                             : UnreadableSecret::answer;
        turnOnRefused = secretReadProblem(which, keychainUnreadable());
        platform::Logger("keychain").notice("turn on refused: a record can't be read");
        return;
    }
    if (pinState.get() != KeychainPresence::present) {
        turnOnRefused = std::string("Vestagon has no PIN on this computer, so it stays off.");
        return;
    }
    if (!hasSecretAnswer.get()) {
        secretAnswerRequested = true;
        return;
    }
    turnOnRefused = std::nullopt;
    armed = true;
    Date d = parts_.now();
    armedAt_ = d;
    armedBy = source;
    armedAtMonotonicNs_ = parts_.clock.monotonicNs ? std::optional<std::uint64_t>(parts_.clock.monotonicNs())
                                                   : std::nullopt;
    armedAtBoot_ = parts_.clock.bootTime ? parts_.clock.bootTime() : std::nullopt;
    save(true);
    if (parts_.monitor) parts_.monitor->start();
    roads_->intake.newSitting();
    ownerProvedAt_.reset();
    armedThisSitting_ = source.kind() == ArmSource::Case::owner;
    roads_->updateAtLock.turnedOn();
    if (parts_.watch) parts_.watch->start();
    if (parts_.alertWatch) parts_.alertWatch->setOn(true);
    CrossDeviceNotice notice;
    notice.kind = "turned-on";
    notice.at = d;
    notice.source = sourceWord(source);
    roads_->notices.send(notice);
    if (parts_.notifier)
        platform::spawn([n = parts_.notifier]() -> platform::Async<void> {
            auto asking = n->requestPermission();
            co_await asking;
        });
    checkCameraAccess();
}

void KestraneStore::turnOff(const std::string& who) {
    if (parts_.monitor && !monitorRunsWhileOff_) parts_.monitor->stop();
    if (parts_.watch) parts_.watch->stop();
    roads_->capture.cancelBurst();
    roads_->alertWait.cancel();
    armed = false;
    armedAt_.reset();
    armedBy = std::nullopt;
    armedAtMonotonicNs_.reset();
    armedAtBoot_.reset();
    currentUnlockID_.reset();
    pendingConfirm = std::nullopt;
    proofs = std::map<OwnerPurpose, OwnerProof>{};
    roads_->intake.newSitting();
    ownerProvedAt_.reset();
    armedThisSitting_ = false;
    save(false);
    if (parts_.alertWatch) parts_.alertWatch->setOn(false);
    CrossDeviceNotice notice;
    notice.kind = "turned-off";
    notice.at = parts_.now();
    notice.source = who;
    roads_->notices.send(notice);
    roads_->updateAtLock.turnedOff(roads_->notices.last());
}

std::optional<double> KestraneStore::armedFor() const {
    if (!armed.get() || !armedAtMonotonicNs_ || !armedAtBoot_ || !parts_.clock.bootTime || !parts_.clock.monotonicNs)
        return std::nullopt;
    auto boot = parts_.clock.bootTime();
    if (!boot) return std::nullopt;
    double difference = std::fabs(*boot - *armedAtBoot_);
    // A restart since: the monotonic readings no longer compare.
    if (!(difference <= 1.0)) return std::nullopt;
    std::uint64_t nowNs = parts_.clock.monotonicNs();
    if (nowNs < *armedAtMonotonicNs_) return std::nullopt;
    return static_cast<double>(nowNs - *armedAtMonotonicNs_) / 1e9;
}

}  // namespace vestagon
