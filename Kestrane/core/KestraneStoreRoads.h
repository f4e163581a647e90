#pragma once
// The roads the store owns, behind its private side: included only by the store's own .cpp files and the
// tests' probe, so that the store's includers see none of the roads' headers.
//
// Each road holds the store by reference and is built in the store's constructor, after every other member;
// they go first, the saver before the rest. Main actor.
#include "Kestrane/core/AlertHandOff.h"
#include "Kestrane/core/AlertWait.h"
#include "Kestrane/core/DeviceNotices.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/StateSaver.h"
#include "Kestrane/core/StoreLaunch.h"
#include "Kestrane/core/UnlockCapture.h"
#include "Kestrane/core/UnlockIntake.h"
#include "Kestrane/core/UnlockReport.h"
#include "Kestrane/core/UpdateAtLock.h"
#include "Kestrane/core/VaultHandOff.h"

namespace vestagon {

struct KestraneStore::Roads {
    explicit Roads(KestraneStore& store);

    // ---- The unlock in hand --------------------------------------------------------------------------
    /// The wait before the unlock in hand is reported, from the start of its hold.
    AlertWait alertWait;
    /// The photos, fix and clips of each unlock, and the tasks that take them.
    UnlockCapture capture;

    // ---- The owner's sitting -------------------------------------------------------------------------
    /// The signals and openings that become unlocks, and the marks of the sitting that only they read.
    UnlockIntake intake;

    // ---- The report and its hand-offs ----------------------------------------------------------------
    /// The notices to the owner's other devices.
    DeviceNotices notices;
    /// The e-mail alerts of unlocks and of camera access switched off.
    AlertHandOff alertHandOff;
    /// The upload of unlocks' files to the web vault.
    VaultHandOff vaultHandOff;
    /// The report of an unlock nobody confirmed, and the waits before it.
    UnlockReport report;

    // ---- Updates -------------------------------------------------------------------------------------
    /// The update held for a lock, its install and the relaunch check after it.
    UpdateAtLock updateAtLock;

    /// The launch steps, and the watch for activation and wake they start.
    StoreLaunch launch;

    // ---- Saving --------------------------------------------------------------------------------------
    /// What state.json is to hold now, with the guard on as the store's last save() said; the unlocks are
    /// shared.
    static StateSaver::SharedState snapshot(const KestraneStore& store);
    /// Writes state.json off the main actor; the last member, so that it goes first.
    StateSaver saver;
};

}  // namespace vestagon
