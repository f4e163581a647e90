#pragma once
// Writes state.json off the main actor, so that no change of the store waits on the disk.
//
// A request marks the state changed. On the next turn of the main loop one snapshot is taken for every request
// of that turn and handed to a writer on the worker pool; requests that come while a write runs wait for it and
// then go as one write of the newest snapshot. A burst of changes therefore costs one snapshot on the main actor
// and at most two writes, and the file is always whole (each write replaces it atomically).
//
// finish() writes what is still open on the calling thread and returns once state.json holds it: the program
// calls it on its way out, the store when it goes, tests before they read the file. Without a runtime (no loop
// to post to) every request writes at once. Requests and finish() come from the main actor only.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Kestrane/core/PhotoVault.h"
#include "Kestrane/core/SavedState.h"

namespace vestagon {

class StateSaver {
public:
    using Snapshot = std::function<SavedState()>;

    /// `snapshot` gives the state to write; it runs on the main actor, once per turn with requests.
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
        std::optional<SavedState> next;  // the newest snapshot no write has taken yet
        bool writing = false;            // a worker writes, or will take `next`

        /// Writes `next` until none is left (on a worker).
        void drain();
    };

    void takeSnapshot();

    Snapshot snapshot_;
    std::shared_ptr<Writer> writer_;
    bool posted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vestagon
