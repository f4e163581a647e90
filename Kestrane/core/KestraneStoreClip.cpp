// The clip of an unlock: the 5-second clip after the photo burst, and the clips of later openings while the
// unlock is in hand; each is attached to its unlock or dropped with its file.
#include <algorithm>
#include <filesystem>

#include "Kestrane/core/KestraneStore.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

using platform::Date;
using platform::UUID;

namespace {
constexpr double clipSeconds = 5.0;
}

void KestraneStore::startClip(const UUID& id, bool sound, std::optional<std::string> fileName, bool opening) {
    if (!collaborators_.clips) return;
    auto state = clipStates.get().find(id);
    if (state == clipStates.get().end() || !state->second.is(ClipState::Case::starting)) return;
    std::string name = fileName.value_or(id.uuidString() + "-video.mp4");
    std::filesystem::path destination = collaborators_.vault->photos() / name;
    Date clipDate = collaborators_.now();
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    clipTasks_[id] = platform::spawn(
        [weak, recorder = collaborators_.clips, destination, sound, id, name, clipDate,
         opening]() -> platform::Async<void> {
            auto self = weak.lock();
            if (!self) co_return;
            std::function<void()> started = [weak, id] {
                platform::runtime().loop().post([weak, id] {
                    if (auto s = weak.lock()) s->advanceClipState(ClipOutcome::started, id);
                });
            };
            auto recording = recorder->record(destination, clipSeconds, sound, std::move(started));
            bool saved = co_await recording;
            bool cancelled = platform::isCancelled();
            self->clipTasks_.erase(id);
            if (saved && !cancelled) {
                self->attachClip(name, id, clipDate, opening);
                co_return;
            }
            captureLogger().notice("clip not kept: saved {}, cancelled {}", saved, cancelled);
            self->collaborators_.vault->deleteFile(id, name);
            self->advanceClipState(ClipOutcome::notKept, id);
        });
}

void KestraneStore::startOpeningClip(const UUID& id, ExtrasChoice choice) {
    if (!armed.get()) return;
    if (!currentUnlockID_ || *currentUnlockID_ != id || !choice.video) return;
    if (!collaborators_.clips || !collaborators_.cameraAllowed() || captureTask_ || !clipTasks_.empty()) return;
    auto state = clipStates.get().find(id);
    if (state != clipStates.get().end() && state->second.underWay()) return;
    const UnlockEvent* e = event(id);
    if (!e) return;
    std::string name;
    for (int n = 2;; ++n) {
        name = id.uuidString() + "-video-" + std::to_string(n) + ".mp4";
        bool listed = (e->videoFile && *e->videoFile == name) ||
                      std::find(e->openingClips.begin(), e->openingClips.end(), name) != e->openingClips.end();
        std::error_code error;
        if (!listed && !std::filesystem::exists(collaborators_.vault->photos() / name, error)) break;
    }
    setClipState(id, ClipState::starting());
    clipsWithSound.modify([&](std::set<UUID>& s) {
        if (choice.sound)
            s.insert(id);
        else
            s.erase(id);
    });
    startClip(id, choice.sound, name, true);
}

void KestraneStore::advanceClipState(ClipOutcome outcome, const UUID& id, const std::string& fileName) {
    auto state = clipStates.get().find(id);
    if (state == clipStates.get().end()) return;
    const ClipState& current = state->second;
    if (current.is(ClipState::Case::off) || current.is(ClipState::Case::failed) ||
        current.is(ClipState::Case::saved))
        return;
    switch (outcome) {
        case ClipOutcome::started: setClipState(id, ClipState::recording()); break;
        case ClipOutcome::notKept: setClipState(id, ClipState::failed()); break;
        case ClipOutcome::saved: setClipState(id, ClipState::saved(fileName)); break;
    }
}

void KestraneStore::attachClip(const std::string& fileName, const UUID& id, Date date, bool opening) {
    advanceClipState(ClipOutcome::saved, id, fileName);
    const UnlockEvent* e = event(id);
    bool drop = !e || (!opening && e->videoFile) ||
                (opening && (std::find(e->openingClips.begin(), e->openingClips.end(), fileName) !=
                                 e->openingClips.end() ||
                             (e->videoFile && *e->videoFile == fileName)));
    if (drop) {
        captureLogger().notice("clip saved but its unlock is gone or already has one: removed");
        collaborators_.vault->deleteFile(id, fileName);
        return;
    }
    captureLogger().notice("clip attached to the unlock");
    updateEvent(id, [&](UnlockEvent& ev) {
        if (opening)
            ev.openingClips.push_back(fileName);
        else
            ev.videoFile = fileName;
        ev.addMissingVaultPhotos();
        ev.vaultPhotos.push_back({fileName, UUID::random(), date, UnlockEvent::VaultPhoto::Kind::unlock,
                                  UnlockEvent::VaultPhoto::State::waiting});
    });
    save(armed.get());
    if (event(id)->vault != UnlockEvent::VaultState::none) queueVaultPhotos(id);
}

}  // namespace vestagon
