#pragma once
// Writes state.json off the main actor, so that no change of the store waits on the disk, or copies its unlocks.
//
// A request marks the state changed. On the next turn of the main loop with no write under way, one snapshot is
// taken for every request so far and handed to a writer on the worker pool; requests that come while a write
// runs are taken as one snapshot once it ends. A burst of changes therefore costs one snapshot on the main actor
// and at most two writes, and the file is always whole (each write replaces it atomically). A snapshot shares the
// store's unlocks rather than copying them: the writer copies them for itself and lets them go at once, and a
// change meanwhile goes to a copy of its own (Published::share()), at most once a write.
//
// finish() writes what is still open on the calling thread and returns once state.json holds it: the program
// calls it on its way out, the store when it goes, tests before they read the file. Without a runtime (no loop
// to post to) every request writes at once. Requests and finish() come from the main actor only.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Kestrane/core/PhotoVault.h"
#include "Kestrane/core/SavedState.h"
#include "Kestrane/core/UnlockEvent.h"

namespace vestagon {

class StateSaver {
public:
    /// What a write needs: the saved state but its unlocks, and the unlocks, shared and unchanged while shared.
    struct SharedState {
        SavedState rest;
        std::shared_ptr<const std::vector<UnlockEvent>> events;

        /// The state as a whole (its unlocks shared as they are).
        static SharedState of(SavedState whole);
        /// The whole state, its unlocks copied.
        SavedState whole() const;
    };
    using Snapshot = std::function<SharedState()>;

    /// `snapshot` gives the state to write; it runs on the main actor, once per write at most.
    StateSaver(std::shared_ptr<PhotoVault> vault, Snapshot snapshot);
    /// Waits for the write under way; a snapshot not taken yet is not taken (the owner calls finish() first).
    ~StateSaver();
    StateSaver(const StateSaver&) = delete;
    StateSaver& operator=(const StateSaver&) = delete;

    /// The state changed: it is written soon.
    void request();
    /// Writes the open request now, after the write under way; nothing when none is open.
    void finish();

private:
    /// What the main actor and the writer share.
    struct Writer {
        std::shared_ptr<PhotoVault> vault;
        std::mutex lock;
        std::condition_variable idle;
        bool writing = false;  // a worker writes, or is about to
        bool dropped = false;  // the stopped pool dropped a write: finish() writes the state

        /// Writes `state` (on a worker).
        void write(SharedState state);
    };

    /// Posts a turn that hands the open request to a writer, unless one is posted or a write runs.
    void post();
    void hand();

    Snapshot snapshot_;
    std::shared_ptr<Writer> writer_;
    bool open_ = false;    // a request no snapshot has taken yet
    bool posted_ = false;  // a turn that takes it is posted
    bool busy_ = false;    // a write was handed out and its end has not come back to the main actor
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vestagon
