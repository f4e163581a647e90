// The capture of an unlock: the camera turn, one photo burst kept as the unlock's files, the judgement of
// the photos, the first photo for the check-in watch, the location fix, and at the end of the burst the
// alert wait and the clip. Also the photo of a later opening and the hand-over of waiting files to the
// vault.
#include <algorithm>

#include "Kestrane/capture/PhotoBrightness.h"
#include "Kestrane/core/KestraneStore.h"
#include "platform/foundation/Files.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

using platform::Data;
using platform::Date;
using platform::UUID;

namespace {

// Milliseconds since the unlock's uptime reading; 0 when the clock has not moved past it.
std::int64_t msSince(std::uint64_t startNs) {
    std::uint64_t nowNs = platform::runtime().clock().uptimeNanoseconds();
    return nowNs > startNs ? static_cast<std::int64_t>((nowNs - startNs) / 1000000) : 0;
}

// A photo of this brightness or more (or one that can't be measured) is worth sending at once.
constexpr double sendableBrightness = 0.3;
// Below this every photo shows nobody.
constexpr double darkBrightness = 0.055;

}  // namespace

platform::Async<void> KestraneStore::captureUnlock(std::uint64_t up, UUID id, Date date, ExtrasChoice choice) {
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    std::vector<Data> photos;
    if (collaborators_.camera) {
        // The callbacks are made before the await: GCC 12 destroys a lambda converted to a parameter inside a
        // co_await expression twice.
        CameraCapturing::StartHook started = [up] { captureLogger().notice("camera started in {} ms", msSince(up)); };
        CameraCapturing::FirstPhotoHook firstPhoto = [weak, id, date, up](Data photo) -> platform::Async<void> {
            if (auto self = weak.lock()) self->photoArrived(photo, id, date, up);
            co_return;
        };
        co_await collaborators_.camera->turns().take();
        auto burst = collaborators_.camera->capturePhotos(1, std::move(started), std::move(firstPhoto));
        photos = co_await burst;
        collaborators_.camera->turns().release();
    }

    if (event(id)) {
        if (!photos.empty() && heldAlertPhotos_.count(id) == 0) {
            heldAlertPhotos_.insert(id);
            // Every photo was too dark to send early: the burst's first goes now.
            if (collaborators_.alertWatch) collaborators_.alertWatch->sendPhoto(id, photos.front(), up);
        }
        std::vector<std::string> written;
        for (std::size_t j = 0; j < photos.size(); ++j) {
            std::string name = PhotoVault::photoName(id, static_cast<std::int64_t>(j));
            if (platform::writeFileAtomically(collaborators_.vault->photos() / name, photos[j]).ok())
                written.push_back(name);
        }
        std::vector<Data> judged = photos;
        updateEvent(id, [&](UnlockEvent& e) {
            std::vector<std::string> fresh;
            for (const auto& name : written)
                if (std::find(e.photoFiles.begin(), e.photoFiles.end(), name) == e.photoFiles.end())
                    fresh.push_back(name);
            if (!fresh.empty()) e.addPhotos(fresh, UnlockEvent::VaultPhoto::Kind::unlock, e.date);
            e.photoPending = false;
            if (judged.empty()) {
                for (const auto& name : e.photoFiles)
                    if (auto path = collaborators_.vault->fileURL(e.id, name)) {
                        auto read = platform::readFile(*path);
                        if (read.ok()) judged.push_back(*read.data);
                    }
            }
            e.photoProblem = photoProblem(judged, collaborators_.cameraAllowed(), e.photoFiles.size());
        });
        save(armed.get());
        const UnlockEvent* e = event(id);
        if (photos.empty() && e && e->photoFiles.empty()) captureLogger().notice("no photo in {} ms", msSince(up));
        if (currentUnlockID_ && *currentUnlockID_ == id) {
            alertWait_.hold();
            pendingConfirm = *event(id);
            startAlertTask(id, std::nullopt);
            startClip(id, choice.sound, std::nullopt, false);
        } else if (e && e->resolved) {
            // Reported while its burst ran: its photos still go to the vault.
            queueVaultPhotos(id);
        }
    }

    // An unlock that left the hand before its burst ended gets no clip.
    auto state = clipStates.get().find(id);
    if (state != clipStates.get().end() && state->second.is(ClipState::Case::starting) && clipTasks_.count(id) == 0)
        setClipState(id, std::nullopt);
    captureTask_ = platform::Task<void>();
    checkCameraAccess();
    heldAlertPhotos_.erase(id);
}

void KestraneStore::photoArrived(const Data& photo, const UUID& id, Date date, std::uint64_t up) {
    const UnlockEvent* e = event(id);
    if (!e) return;
    if (e->photoFiles.empty()) {
        std::string name = PhotoVault::photoName(id, 0);
        if (platform::writeFileAtomically(collaborators_.vault->photos() / name, photo).ok()) {
            auto problem = photoProblem({photo}, collaborators_.cameraAllowed(), 1);
            updateEvent(id, [&](UnlockEvent& ev) {
                ev.addPhotos({name}, UnlockEvent::VaultPhoto::Kind::unlock, date);
                ev.photoPending = false;
                ev.photoProblem = problem;
            });
            save(armed.get());
            captureLogger().notice("photo saved in {} ms", msSince(up));
        }
    }
    auto brightness = photoBrightness(photo);
    if (brightness && *brightness < sendableBrightness) return;
    if (heldAlertPhotos_.count(id) != 0) return;
    heldAlertPhotos_.insert(id);
    if (collaborators_.alertWatch) collaborators_.alertWatch->sendPhoto(id, photo, up);
}

std::optional<UnlockEvent::PhotoProblem> KestraneStore::photoProblem(const std::vector<Data>& photos,
                                                                     bool cameraMayBeUsed, std::size_t files) const {
    if (!cameraMayBeUsed) return UnlockEvent::PhotoProblem::cameraDenied;
    if (photos.empty()) return UnlockEvent::PhotoProblem::cameraFailed;
    bool allDark = true;
    for (const auto& photo : photos) {
        auto brightness = photoBrightness(photo);
        if (!brightness || *brightness >= darkBrightness) allDark = false;
    }
    if (allDark) return UnlockEvent::PhotoProblem::dark;
    if (files > 0) return std::nullopt;
    return UnlockEvent::PhotoProblem::cameraFailed;
}

void KestraneStore::attachLocation(const std::optional<UnlockLocation>& location, const UUID& id) {
    locationTasks_.erase(id);
    // A fix whose coordinates are not finite numbers cannot be written down or sent: the unlock goes on
    // without it.
    if (!location || !location->hasFiniteCoordinates() || !event(id)) return;
    updateEvent(id, [&](UnlockEvent& e) { e.location = *location; });
    save(armed.get());
}

void KestraneStore::keepOpeningPhotos(const UUID& id, Date at, const std::vector<Data>& photos, ExtrasChoice choice) {
    if (const UnlockEvent* e = event(id)) {
        std::vector<std::string> names = collaborators_.vault->writePhotos(*e, photos);
        if (!names.empty()) {
            updateEvent(id, [&](UnlockEvent& ev) {
                ev.addMissingVaultPhotos();
                ev.addPhotos(names, UnlockEvent::VaultPhoto::Kind::unlock, at);
                ev.openingPhotos.insert(ev.openingPhotos.end(), names.begin(), names.end());
            });
            save(armed.get());
            if (event(id)->vault != UnlockEvent::VaultState::none) queueVaultPhotos(id);
        }
        startOpeningClip(id, choice);
    }
    openingCaptures_.erase(id);
}

void KestraneStore::queueVaultPhotos(const UUID& id) {
    if (!collaborators_.uploads || !collaborators_.uploads->shouldUpload()) return;
    auto index = indexOf(id);
    if (!index) return;
    UnlockEvent e = events.get()[*index];
    e.addMissingVaultPhotos();
    std::vector<std::size_t> positions;
    for (std::size_t k = 0; k < e.vaultPhotos.size(); ++k)
        if (e.vaultPhotos[k].state == UnlockEvent::VaultPhoto::State::waiting) positions.push_back(k);
    if (positions.empty()) return;
    for (std::size_t k : positions) e.vaultPhotos[k].state = UnlockEvent::VaultPhoto::State::queued;
    e.vault = UnlockEvent::VaultState::queued;
    events.modify([&](std::vector<UnlockEvent>& list) { list[*index] = e; });
    uploadVaultPhotos(*index, positions);
    save(armed.get());
}

}  // namespace vestagon
