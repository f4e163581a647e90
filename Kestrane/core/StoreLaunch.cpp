// The launch: the saved state restored, the callbacks installed, what a stop in mid-unlock left open
// settled, the unfinished hand-offs resumed, the monitors started; and the re-queuing at every activation
// and wake.
#include "Kestrane/core/StoreLaunch.h"

#include <algorithm>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/UnlockReport.h"
#include "Kestrane/core/UpdateAtLock.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/After.h"
#include "platform/runtime/Weak.h"

namespace vestagon {

using platform::UUID;

namespace {

constexpr char notReadSentence[] =
    "Vestagon couldn't read what it had saved when it opened, so it started off. A copy is kept on this computer.";
constexpr char someUnlocksSentence[] = "Some unlocks in History couldn't be read. A copy is kept on this computer.";
// A leftover unlock younger than this gets the rest of it before its report.
constexpr double leftoverWait = 30.0;
// A launch reports the newest this many leftover unlocks. Each report is an e-mail alert with its upload, a
// notice and the vault's copies; a history of thousands left open (a long outage, a planted state.json) would
// otherwise flood the owner and the disk and hold the tray back. The older ones are resolved and logged as
// unconfirmed, without a report.
constexpr std::size_t mostLeftoverReports = 50;

const platform::Logger& log() {
    static const platform::Logger logger("store");
    return logger;
}

std::optional<std::string> noticeFor(const PhotoVault::StateLoad& load) {
    using Case = PhotoVault::StateLoad::Case;
    switch (load.kind()) {
        case Case::gone:
        case Case::unreadable: return std::string(notReadSentence);
        case Case::partial: {
            const auto& fields = load.fields();
            if (std::find(fields.begin(), fields.end(), "armedAt") != fields.end()) return std::string(notReadSentence);
            if (load.skippedEvents() > 0) return std::string(someUnlocksSentence);
            return std::nullopt;
        }
        case Case::missing:
        case Case::read: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

StoreLaunch::StoreLaunch(KestraneStore& store, UpdateAtLock& update, Values values, Parts parts, Hooks hooks)
    : store_(store),
      update_(update),
      values_(values),
      parts_(std::move(parts)),
      hooks_(std::move(hooks)),
      returnWatch_(parts_.appNotices, parts_.workspaceNotices) {}

void StoreLaunch::run() {
    SavedState saved = parts_.vault->loadState();
    const std::optional<UpdateInstall> heldInstall = saved.updateInstall;
    hooks_.restore(std::move(saved));
    bool on = store_.armed.get();
    values_.stateNotice = noticeFor(parts_.vault->loaded());
    store_.refreshSecretStates();
    installCallbacks();
    settlePendingPhotos();
    if (parts_.startCheckIns) parts_.startCheckIns(on);
    requeueAlerts();
    requeueVaultUploads();
    reportLeftoverUnlocks();
    if (parts_.monitor && (on || hooks_.monitorRunsWhileOff())) parts_.monitor->start();
    if (parts_.watch && on) parts_.watch->start();
    if (heldInstall) update_.resume(*heldInstall);
    store_.checkCameraAccess();

    returnWatch_.start([weak = store_.weak_from_this(), this] {
        if (auto self = weak.lock()) appBecameActive();
    });
}

void StoreLaunch::installCallbacks() {
    auto store = store_.shared_from_this();
    if (parts_.alerts) {
        parts_.alerts->onResult = platform::weakly(store, &KestraneStore::alertResult);
        parts_.alerts->stillQueued = platform::weaklyOr(store, false, &KestraneStore::alertStillWanted);
    }
    if (parts_.uploads) {
        parts_.uploads->onResult = platform::weakly(store, &KestraneStore::vaultResult);
        parts_.uploads->deliverUndelivered();
    }
    if (parts_.monitor) {
        parts_.monitor->onUnlock = platform::weakly(store,
                                                    [](KestraneStore& s, platform::Date at) { s.handleUnlock(at); });
        parts_.monitor->onLock = platform::weakly(store, &KestraneStore::handleLockSignal);
    }
    if (parts_.watch) parts_.watch->onTrigger = platform::weakly(store, &KestraneStore::handleWatchHit);
}

void StoreLaunch::settlePendingPhotos() {
    bool changed = false;
    values_.events.modify([&](std::vector<UnlockEvent>& list) {
        for (auto& e : list) {
            if (!e.photoPending) continue;
            e.photoPending = false;
            // Its capture never finished: no photo and no other reason known.
            if (e.photoFiles.empty() && !e.photoProblem) e.photoProblem = UnlockEvent::PhotoProblem::closedEarly;
            changed = true;
        }
    });
    if (changed) store_.save(store_.armed.get());
}

void StoreLaunch::requeueAlerts() {
    if (!parts_.alerts || !parts_.alerts->canSendAlerts()) return;
    store_.resendQueuedAlerts();
}

void StoreLaunch::requeueVaultUploads() { store_.resendAllQueuedUploads(); }

void StoreLaunch::reportLeftoverUnlocks() {
    struct Leftover {
        std::size_t position;
        UUID id;
        platform::Date date;
    };
    std::vector<Leftover> leftovers;
    const auto& list = store_.events.get();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i].resolved) leftovers.push_back({i, list[i].id, list[i].date});
    if (leftovers.size() > mostLeftoverReports) {
        // Of the same date, the one listed first counts as newer.
        auto newest = [](const Leftover& a, const Leftover& b) {
            return a.date > b.date || (!(b.date > a.date) && a.position < b.position);
        };
        const auto cut = leftovers.begin() + mostLeftoverReports;
        std::nth_element(leftovers.begin(), cut, leftovers.end(), newest);
        std::vector<std::size_t> older;
        older.reserve(leftovers.size() - mostLeftoverReports);
        for (auto it = cut; it != leftovers.end(); ++it) older.push_back(it->position);
        std::sort(older.begin(), older.end());
        leftovers.resize(mostLeftoverReports);
        std::sort(leftovers.begin(), leftovers.end(), [](auto& a, auto& b) { return a.position < b.position; });
        recordUnreported(older);
    }
    std::vector<UUID> atOnce;
    // An unlock dated ahead of the clock (the clock was set back) counts as new: it waits 30 s at most.
    for (const auto& leftover : leftovers) {
        double age = std::max(0.0, parts_.now().since(leftover.date));
        if (age >= leftoverWait) {
            atOnce.push_back(leftover.id);
            continue;
        }
        auto check = [id = leftover.id](KestraneStore& s) {
            if (const UnlockEvent* e = s.event(id); e && !e->resolved) s.reportUnconfirmed(id, "unlock");
        };
        platform::after(leftoverWait - age, platform::weakly(store_.shared_from_this(), check));
    }
    hooks_.reportAll(atOnce);
}

void StoreLaunch::recordUnreported(const std::vector<std::size_t>& positions) {
    std::vector<UnlockLogEntry> lines;
    values_.events.modify([&](std::vector<UnlockEvent>& list) {
        for (auto i : positions) {
            list[i].resolved = true;
            if (auto line = UnlockReport::logLine(list[i])) lines.push_back(*line);
        }
    });
    if (parts_.unlockLog) parts_.unlockLog->recordAll(lines);
    store_.save(store_.armed.get());
    log().notice("launch: {} unconfirmed unlocks older than the newest {} resolved and logged, not reported",
                 positions.size(), mostLeftoverReports);
}

void StoreLaunch::appBecameActive() {
    retryHandOffs();
    store_.checkCameraAccess();
}

void StoreLaunch::retryHandOffs() {
    requeueAlerts();
    requeueVaultUploads();
    if (parts_.uploads)
        platform::spawn([client = parts_.uploads]() -> platform::Async<void> {
            auto refresh = client->refreshKeysIfDue();
            co_await refresh;
        });
}

}  // namespace vestagon
