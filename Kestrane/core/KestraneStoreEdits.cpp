// Edits of the kept unlocks from the unlock lists: "That was me", removing one, deleting all.
#include <filesystem>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/KestraneStoreRoads.h"

namespace vestagon {

using platform::UUID;

bool KestraneStore::markWasMe(const UUID& id) {
    const UnlockEvent* listed = event(id);
    bool inHand = currentUnlockID_ && *currentUnlockID_ == id;
    std::optional<UnlockEvent> e = listed ? std::optional<UnlockEvent>(*listed) : std::nullopt;
    // An unlock not yet reported, or still in hand, is marked only after the history proof.
    if (e && (!e->resolved || inHand) && !historyUnlocked.get()) return false;
    if (e && e->vault != UnlockEvent::VaultState::none && parts_.uploads) parts_.uploads->deleteEvent(id);
    if (e && (!e->resolved || inHand) && parts_.alertWatch) parts_.alertWatch->cancel(id);
    if (e && !e->trigger && !e->attemptOnly && parts_.unlockLog)
        parts_.unlockLog->record(id, e->date, UnlockLogEntry::Outcome::confirmed, e->wrongPINs + e->wrongAnswers);
    if (inHand) {
        roads_->alertWait.cancel();
        ownerProvedAt_ = parts_.now();
        currentUnlockID_.reset();
        pendingConfirm = std::nullopt;
        forgetPurpose(OwnerPurpose::confirmUnlock);
    }
    removeUnlock(id);
    return inHand;
}

void KestraneStore::removeUnlock(const UUID& id) {
    roads_->capture.cancel(id);
    // state.json may hold two records of one id: each record erased takes its own files with it.
    for (const auto& e : events.get())
        if (e.id == id) parts_.vault->deleteFiles(e);
    events.modify(
        [&](std::vector<UnlockEvent>& list) { std::erase_if(list, [&](const UnlockEvent& e) { return e.id == id; }); });
    save(armed.get());
}

void KestraneStore::deleteAllUnlocks() {
    for (const auto& e : events.get())
        for (const auto& name : e.files()) parts_.vault->deleteFile(e.id, name);
    events = std::vector<UnlockEvent>{};
    // Files of captures still under way may not be named in any record yet.
    parts_.vault->deleteAll({}, roads_->capture.unlocksStillWriting());
    stateNotice = std::nullopt;
    save(armed.get());
}

std::optional<std::filesystem::path> KestraneStore::photoURL(const std::string& name) const {
    auto path = parts_.vault->anyUnlockFile(name);
    std::error_code error;
    if (!path || !std::filesystem::exists(*path, error)) return std::nullopt;
    return path;
}

}  // namespace vestagon
