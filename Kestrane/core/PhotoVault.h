#pragma once
// The application's own folder (Application Support/Vestagon) and what the guard keeps in it: state.json,
// the copies of a state.json that did not read whole, and the photos folder with the unlocks' photo and
// clip files. A clip is converted under a temporary name and takes its own only when its unlock names it, so
// that a stop in between leaves nothing that looks kept; the start's sweep settles what a stop left unnamed.
//
// Saved data that could not be read whole is never overwritten: a file read in part, or present but
// unreadable, stays untouched until the state really changes and is then copied aside first; a file that
// is not a saved state at all is renamed aside at once.
//
// Used from the main actor and from worker threads; one lock orders every read, write, rename and copy of
// the state file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Kestrane/core/SavedState.h"
#include "Kestrane/core/UnlockEvent.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

class PhotoVault {
public:
    /// How the launch's read of state.json went.
    class StateLoad {
    public:
        enum class Case { gone, partial, unreadable, missing, read };

        /// No state.json, but copies kept aside beside it: not a first launch.
        static StateLoad gone(int keptAside) { return StateLoad(Case::gone, keptAside, 0, {}, {}); }
        /// Some unlocks or top-level fields could not be read.
        static StateLoad partial(int skippedEvents, std::vector<std::string> fields) {
            return StateLoad(Case::partial, 0, skippedEvents, std::move(fields), {});
        }
        /// The bytes could not be read (no name), or they were no saved state and were renamed to `keptAs`
        /// (no name when the rename failed).
        static StateLoad unreadable(std::optional<std::string> keptAs) {
            return StateLoad(Case::unreadable, 0, 0, {}, std::move(keptAs));
        }
        /// A first launch.
        static StateLoad missing() { return StateLoad(Case::missing, 0, 0, {}, {}); }
        static StateLoad read() { return StateLoad(Case::read, 0, 0, {}, {}); }

        Case kind() const { return case_; }
        int keptAside() const { return keptAside_; }
        int skippedEvents() const { return skippedEvents_; }
        const std::vector<std::string>& fields() const { return fields_; }
        const std::optional<std::string>& keptAs() const { return keptAs_; }

        bool operator==(const StateLoad&) const = default;

    private:
        StateLoad(Case c, int keptAside, int skipped, std::vector<std::string> fields,
                  std::optional<std::string> keptAs)
            : case_(c),
              keptAside_(keptAside),
              skippedEvents_(skipped),
              fields_(std::move(fields)),
              keptAs_(std::move(keptAs)) {}

        Case case_;
        int keptAside_;
        int skippedEvents_;
        std::vector<std::string> fields_;
        std::optional<std::string> keptAs_;
    };

    using Clock = std::function<platform::Date()>;
    using StateWriter = std::function<platform::FileStatus(const std::filesystem::path&, std::string_view)>;

    /// `root` none means Application Support/Vestagon. `now` dates the names of kept-aside copies.
    explicit PhotoVault(std::optional<std::filesystem::path> root = std::nullopt, Clock now = platform::Date::now);
    PhotoVault(const PhotoVault&) = delete;
    PhotoVault& operator=(const PhotoVault&) = delete;

    const std::filesystem::path& root() const { return root_; }
    /// The folder of photo and clip files.
    const std::filesystem::path& photos() const { return photos_; }

    /// Reads state.json (up to three tries when it is there but cannot be read); the empty state when
    /// there is none or it is not a saved state.
    SavedState loadState();
    /// The outcome of the last load.
    StateLoad loaded() const;
    /// state.json did not read whole and gets copied aside before anything is written over it.
    bool held() const;

    /// Writes the state to state.json; any thread (the store writes from a worker). While the file on disk is held,
    /// nothing is written until the state differs from what the load handed out, and then only after a copy was kept
    /// aside. True when state.json holds the state (or needed no write); false when it was not written.
    [[nodiscard]] bool saveState(const SavedState& state);

    /// A new unlock record with a fresh id, its photos written into the photos folder.
    UnlockEvent newEvent(platform::Date date, const std::vector<platform::Data>& photos,
                         UnlockEvent::VaultPhoto::Kind kind);
    /// Writes photos for `event` as "<id>-<n>.jpg", numbering on from its photos; gives the names written.
    /// A photo whose write fails is left out, and its number is not used again.
    std::vector<std::string> writePhotos(const UnlockEvent& event, const std::vector<platform::Data>& photos);
    /// Writes photos for unlock `id` as "<id>-<n>.jpg", numbered from `first`; gives the names written, in order.
    /// A photo whose write fails is left out, and its number is not used again.
    std::vector<std::string> writePhotos(const platform::UUID& id, std::int64_t first,
                                         const std::vector<platform::Data>& photos);

    /// Removes one file of unlock `id` (see fileURL).
    void deleteFile(const platform::UUID& id, std::string_view name);
    /// Removes every file of the unlock: those it names, and any other of its id in a form the system writes (a
    /// photo or clip a stop left unnamed, a clip's temporary). Links and names of other forms are left alone.
    void deleteFiles(const UnlockEvent& event);
    /// Removes every entry of the photos folder that none of `events` names, except those of the spared
    /// unlocks (their files may not be named yet), and every kept-aside copy of state.json.
    void deleteAll(const std::vector<UnlockEvent>& events, const std::unordered_set<platform::UUID>& spare);

    /// The path of a file of unlock `id`, when `name` is a plain name of a form the system writes for that
    /// unlock ("<id>-..."); otherwise none, and the name is logged once. Every reader of an unlock's files
    /// goes through here, so that a damaged record cannot name another unlock's files.
    std::optional<std::filesystem::path> fileURL(const platform::UUID& id, std::string_view name) const;
    /// The path of a file of any unlock, by a name of a form the system writes (the views' photo lookup).
    std::optional<std::filesystem::path> anyUnlockFile(std::string_view name) const;
    /// "<UUID>-<n>.jpg", "<UUID>-video.mp4" or "<UUID>-video-<n>.mp4", the UUID upper case.
    static bool isUnlockFileName(std::string_view name);
    static std::string photoName(const platform::UUID& id, std::int64_t number);

    // ---- A clip's temporary name ---------------------------------------------------------------------
    /// A clip's name with ".part" after it: the clip still being converted, or one no unlock named yet.
    static bool isClipTemporaryName(std::string_view name);
    /// Where clip `name` of unlock `id` is converted before it takes its name; none when `name` is not a clip
    /// name of that unlock (logged once).
    std::optional<std::filesystem::path> clipTemporaryURL(const platform::UUID& id, std::string_view name) const;
    /// Gives the converted clip its own name, over any file of that name. True when `name` holds it now; on
    /// false the temporary stays, for dropClipTemporary().
    [[nodiscard]] bool keepClip(const platform::UUID& id, std::string_view name);
    /// Removes the temporary of clip `name` of unlock `id`.
    void dropClipTemporary(const platform::UUID& id, std::string_view name);

    // ---- The start's sweep ---------------------------------------------------------------------------
    /// A regular file of the photos folder, of a form the system writes, that no unlock names.
    struct Unnamed {
        platform::UUID id;  // the unlock its name says it is of
        std::string name;
        bool temporary = false;  // a clip's temporary: perhaps half written
    };
    struct FolderSweep {
        std::vector<Unnamed> unnamed;
        /// Entries the system never writes there (links, folders, other names): left alone.
        int others = 0;
    };
    /// The photos folder's files that `named` (asked with the unlock a name is of, and the name) does not hold.
    /// Only names of the unlocks' forms are asked about, and only an entry it does not hold is looked at further.
    FolderSweep unnamedFiles(const std::function<bool(const platform::UUID&, const std::string&)>& named) const;
    /// Removes a file unnamedFiles() listed, when it is still a regular file; true when it went.
    bool removeUnnamed(const Unnamed& file);

    /// Tests replace the writer of state.json and the pause between read tries.
    void setStateWriter(StateWriter writer);
    void setRetryPause(std::function<void(double seconds)> pause);

private:
    struct KeptAside {
        std::string name;
        bool moved;
    };

    // Each runs with lock_ held.
    std::optional<KeptAside> keepAside(std::string_view prefix, bool move);
    std::vector<std::string> keptAsideNames() const;
    SavedState renameUnreadable(std::string_view reason);
    static std::string comparisonForm(const SavedState& state);
    bool refuse(std::string_view name, const std::optional<platform::UUID>& id) const;

    std::filesystem::path stateFile() const { return root_ / "state.json"; }

    std::filesystem::path root_;
    std::filesystem::path photos_;
    Clock now_;
    platform::Logger log_{"state"};

    mutable std::mutex lock_;
    std::mutex writeLock_;  // held for a whole state.json write, taken before lock_
    StateLoad loaded_ = StateLoad::missing();
    bool held_ = false;
    std::optional<std::string> handedOut_;  // comparison form of the loaded state, kept while held
    StateWriter writeState_;
    std::function<void(double)> pause_;
    mutable std::set<std::string> refusedNames_;  // names already logged as refused
};

}  // namespace vestagon
