#pragma once
// The judge of one file watch: from each batch of file events it works out which watched files, items of
// watched folders and decoys were opened (their last-used date moved forward and is recent), which decoys
// went missing, and whether the watch must be built again.
//
// Made on the main actor for one watch; after that it is used only on the watch's event queue: prime()
// once, then process() for each batch, in order. Its entries never change after construction. abandon() may
// come from any thread: a baseline or a rescan under way stops at its next item, so that a rebuild or a quit
// never waits for a large folder.
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Kestrane/extras/WatchTarget.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/KeyedStringHash.h"
#include "platform/system/FileEventSource.h"

namespace vestagon {

using platform::FileEvent;

/// The full paths of the entries of a folder, hidden ones included, not recursive; empty when it can't be
/// listed.
std::vector<std::string> listFolder(const std::string& folder);

class OpenDetector {
public:
    struct Watched {
        enum class Mode { decoy, file, folder };
        WatchTarget target;
        std::string path;  // real path; for a decoy, the decoy file's own path
        Mode mode = Mode::file;
        std::string folder;    // decoy: the folder that holds it
        std::string fileName;  // decoy: its file name
    };
    struct DecoyGone {
        WatchTarget target;
        std::string folder;
        std::string fileName;
    };
    struct Result {
        std::vector<WatchTarget> opened;  // each at most once, in the order found
        std::vector<DecoyGone> gone;
        bool needsRebuild = false;
    };

    using LastUsed = std::function<std::optional<platform::Date>(const std::string&)>;
    using ListFolder = std::function<std::vector<std::string>(const std::string&)>;
    using Exists = std::function<bool(const std::string&)>;

    OpenDetector(std::vector<Watched> watched, LastUsed lastUsed, std::function<platform::Date()> now,
                 ListFolder list = listFolder, Exists exists = nullptr);

    /// The baseline of last-used dates, carried over from `previous` for targets still watched. Cut short when
    /// the detector is abandoned; a detector whose baseline was cut short judges no batch.
    void prime(const OpenDetector* previous);
    /// Stops the work under way at its next item; any thread.
    void abandon() { abandoned_ = true; }
    /// Each watched path once, in order.
    std::vector<std::string> streamPaths() const;
    Result process(const std::vector<FileEvent>& events);

    const std::vector<Watched>& watched() const { return watched_; }

private:
    void primeEntry(const Watched& w, const OpenDetector* carried);
    bool isOpening(const std::string& path);
    std::optional<std::pair<const Watched*, std::string>> match(const std::string& path) const;

    std::vector<Watched> watched_;
    // Keyed by paths, the names of which anyone who can write in a watched folder chooses.
    using PathTable = std::unordered_map<std::string, std::size_t, platform::KeyedStringHash>;
    PathTable exact_;
    PathTable folders_;
    std::unordered_map<std::string, platform::Date, platform::KeyedStringHash> seen_;
    LastUsed lastUsed_;
    std::function<platform::Date()> now_;
    ListFolder list_;
    Exists exists_;
    std::atomic<bool> abandoned_ = false;
    bool primed_ = false;  // the baseline is whole
};

}  // namespace vestagon
