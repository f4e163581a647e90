// What a stop left in the photos folder: the start's sweep names a file that no unlock names yet, when its
// unlock is listed and can take it, and removes every other file of the unlocks' forms that no unlock names.
#include <algorithm>
#include <optional>
#include <unordered_set>

#include "Kestrane/capture/CaptureLogger.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/UnlockCapture.h"
#include "platform/foundation/KeyedStringHash.h"

namespace vestagon {

using platform::UUID;
using Photo = UnlockEvent::VaultPhoto;

namespace {

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

/// The record names the file: as a photo, a clip, or what a vault copy is of.
bool names(const UnlockEvent& e, const std::string& name) {
    if ((e.videoFile && *e.videoFile == name) || holds(e.photoFiles, name) || holds(e.openingPhotos, name) ||
        holds(e.openingClips, name))
        return true;
    return std::any_of(e.vaultPhotos.begin(), e.vaultPhotos.end(), [&](const Photo& p) { return p.file == name; });
}

}  // namespace

bool UnlockCapture::adoptFile(UnlockEvent& e, const std::string& name) {
    const std::string_view rest = std::string_view(name).substr(37);
    const bool clip = !rest.ends_with(".jpg");
    if (rest == "video.mp4" && e.videoFile) return false;
    e.addMissingVaultPhotos();
    if (!clip)
        e.addPhotos({name}, Photo::Kind::unlock, e.date);
    else if (rest == "video.mp4")
        e.videoFile = name;
    else
        e.openingClips.push_back(name);
    if (clip) e.vaultPhotos.push_back({name, UUID::random(), e.date, Photo::Kind::unlock, Photo::State::waiting});
    // Its vault copy goes with the launch's hand-over of the queued ones, when the unlock's go to the vault.
    if (e.vault != UnlockEvent::VaultState::none) e.vault = UnlockEvent::VaultState::queued;
    return true;
}

void UnlockCapture::settleUnnamedFiles() {
    using Load = PhotoVault::StateLoad::Case;
    const Load load = parts_.vault->loaded().kind();
    if (load != Load::read) {
        // A first start names nothing; a state.json read in part or not at all holds unlocks whose files these are.
        if (load != Load::missing)
            captureLogger().notice("photos: state.json did not read whole; files no unlock names are left as they are");
        return;
    }
    auto sweep = parts_.vault->unnamedFiles([this](const UUID& id, const std::string& name) {
        const UnlockEvent* e = store_.event(id);
        return e && names(*e, name);
    });
    if (sweep.others > 0) captureLogger().notice("photos: {} entries of other forms left alone", sweep.others);
    if (sweep.unnamed.empty()) return;

    // A damaged record may name another unlock's file: nothing that any record names goes.
    std::unordered_set<std::string, platform::KeyedStringHash> named;
    for (const auto& e : store_.events.get()) {
        for (auto& name : e.files()) named.insert(std::move(name));
        for (const auto& p : e.vaultPhotos) named.insert(p.file);
    }
    const auto writing = unlocksStillWriting();
    int joined = 0, removed = 0;
    for (const auto& file : sweep.unnamed) {
        if (named.count(file.name) != 0 || writing.count(file.id) != 0) continue;
        // A temporary may be half written: it never joins.
        const UnlockEvent* e = file.temporary ? nullptr : store_.event(file.id);
        std::optional<UnlockEvent> adopted = e ? std::optional<UnlockEvent>(*e) : std::nullopt;
        if (adopted && adoptFile(*adopted, file.name)) {
            changeEvent(file.id, [&](UnlockEvent& listed) { listed = std::move(*adopted); });
            named.insert(file.name);
            ++joined;
        } else if (parts_.vault->removeUnnamed(file)) {
            ++removed;
        }
    }
    if (joined > 0) save();
    captureLogger().notice("photos: {} files no unlock named: {} joined their unlock, {} removed", sweep.unnamed.size(),
                           joined, removed);
}

}  // namespace vestagon
