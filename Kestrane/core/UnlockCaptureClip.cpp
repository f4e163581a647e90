// The clip of an unlock: the 5-second clip after the photo burst, and the clips of later openings while the
// unlock is in hand; each is attached to its unlock or dropped with its file. A clip is converted under its
// temporary name and takes its own in the step that names it in the unlock, so that no stop leaves a clip of
// that name that its unlock does not name.
#include <algorithm>
#include <filesystem>

#include "Kestrane/capture/CaptureLogger.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/UnlockCapture.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

using platform::Date;
using platform::UUID;

namespace {
constexpr double clipSeconds = 5.0;
}

void UnlockCapture::startClip(const UUID& id, bool sound, const std::optional<std::string>& fileName, bool opening) {
    if (!parts_.clips) return;
    auto state = store_.clipStates.get().find(id);
    if (state == store_.clipStates.get().end() || !state->second.is(ClipState::Case::starting)) return;
    std::string name = fileName.value_or(id.uuidString() + "-video.mp4");
    auto destination = parts_.vault->clipTemporaryURL(id, name);
    if (!destination) {
        advanceClipState(ClipOutcome::notKept, id);
        return;
    }
    Date clipDate = parts_.now();
    std::weak_ptr<KestraneStore> weak = store_.weak_from_this();
    clipTasks_[id] = platform::spawn([weak, this, recorder = parts_.clips, destination = *destination, sound, id, name,
                                      clipDate, opening]() -> platform::Async<void> {
        auto self = weak.lock();
        if (!self) co_return;
        std::function<void()> started = [weak, this, id] {
            platform::runtime().loop().post([weak, this, id] {
                if (auto s = weak.lock()) advanceClipState(ClipOutcome::started, id);
            });
        };
        auto recording = recorder->record(destination, clipSeconds, sound, std::move(started));
        bool saved = co_await recording;
        bool cancelled = platform::isCancelled();
        clipTasks_.erase(id);
        if (saved && !cancelled) {
            attachClip(name, id, clipDate, opening);
            co_return;
        }
        captureLogger().notice("clip not kept: saved {}, cancelled {}", saved, cancelled);
        parts_.vault->dropClipTemporary(id, name);
        advanceClipState(ClipOutcome::notKept, id);
    });
}

void UnlockCapture::startOpeningClip(const UUID& id, ExtrasChoice choice) {
    if (!store_.armed.get()) return;
    if (store_.unlockInHand() != id || !choice.video) return;
    if (!parts_.clips || !parts_.cameraAllowed() || captureTask_ || !clipTasks_.empty()) return;
    auto state = store_.clipStates.get().find(id);
    if (state != store_.clipStates.get().end() && state->second.underWay()) return;
    const UnlockEvent* e = store_.event(id);
    if (!e) return;
    std::string name;
    for (int n = 2;; ++n) {
        name = id.uuidString() + "-video-" + std::to_string(n) + ".mp4";
        bool listed = (e->videoFile && *e->videoFile == name) ||
                      std::find(e->openingClips.begin(), e->openingClips.end(), name) != e->openingClips.end();
        std::error_code error;
        if (!listed && !std::filesystem::exists(parts_.vault->photos() / name, error)) break;
    }
    setClipState(id, ClipState::starting());
    setWithSound(id, choice.sound);
    startClip(id, choice.sound, name, true);
}

void UnlockCapture::advanceClipState(ClipOutcome outcome, const UUID& id, const std::string& fileName) {
    auto state = store_.clipStates.get().find(id);
    if (state == store_.clipStates.get().end()) return;
    const ClipState& current = state->second;
    if (current.is(ClipState::Case::off) || current.is(ClipState::Case::failed) || current.is(ClipState::Case::saved))
        return;
    switch (outcome) {
        case ClipOutcome::started: setClipState(id, ClipState::recording()); break;
        case ClipOutcome::notKept: setClipState(id, ClipState::failed()); break;
        case ClipOutcome::saved: setClipState(id, ClipState::saved(fileName)); break;
    }
}

void UnlockCapture::attachClip(const std::string& fileName, const UUID& id, Date date, bool opening) {
    const UnlockEvent* e = store_.event(id);
    bool drop = !e || (!opening && e->videoFile) ||
                (opening &&
                 (std::find(e->openingClips.begin(), e->openingClips.end(), fileName) != e->openingClips.end() ||
                  (e->videoFile && *e->videoFile == fileName)));
    if (drop) {
        advanceClipState(ClipOutcome::saved, id, fileName);
        captureLogger().notice("clip saved but its unlock is gone or already has one: removed");
        parts_.vault->dropClipTemporary(id, fileName);
        return;
    }
    // The clip takes its name in the turn that names it in the unlock; a stop before state.json follows leaves it
    // for the start's sweep, which joins it to its unlock.
    if (!parts_.vault->keepClip(id, fileName)) {
        parts_.vault->dropClipTemporary(id, fileName);
        advanceClipState(ClipOutcome::notKept, id);
        return;
    }
    advanceClipState(ClipOutcome::saved, id, fileName);
    captureLogger().notice("clip attached to the unlock");
    changeEvent(id, [&](UnlockEvent& ev) {
        if (opening)
            ev.openingClips.push_back(fileName);
        else
            ev.videoFile = fileName;
        ev.addMissingVaultPhotos();
        ev.vaultPhotos.push_back({fileName, UUID::random(), date, UnlockEvent::VaultPhoto::Kind::unlock,
                                  UnlockEvent::VaultPhoto::State::waiting});
    });
    save();
    if (store_.event(id)->vault != UnlockEvent::VaultState::none) queueVaultPhotos(id);
}

void UnlockCapture::setClipState(const UUID& id, std::optional<ClipState> state) {
    values_.clipStates.modify([&](std::map<UUID, ClipState>& states) {
        if (state)
            states[id] = *state;
        else
            states.erase(id);
    });
}

void UnlockCapture::setWithSound(const UUID& id, bool sound) {
    values_.clipsWithSound.modify([&](std::set<UUID>& s) {
        if (sound)
            s.insert(id);
        else
            s.erase(id);
    });
}

}  // namespace vestagon
