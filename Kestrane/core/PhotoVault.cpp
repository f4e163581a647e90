#include "Kestrane/core/PhotoVault.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/foundation/ErrnoText.h"
#include "platform/foundation/KeyedStringHash.h"

namespace vestagon {

namespace fs = std::filesystem;
using platform::Private;
using platform::Public;

namespace {

constexpr std::string_view kPartialPrefix = "state.partial";
constexpr std::string_view kUnreadablePrefix = "state.unreadable";
constexpr int kLastClashNumber = 100;
// Far past any history the program writes; a larger file is damage, not a history to load into memory.
constexpr std::size_t kStateFileLimit = std::size_t{128} * 1024 * 1024;

bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

/// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F": the upper-case text the system names files with.
bool isUpperUUID(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isUpperHex(text[i])) return false;
    }
    return true;
}

/// A decimal number as the system writes it: no sign, no leading zero.
bool isNumber(std::string_view text) {
    if (text.empty() || text.size() > 18) return false;
    if (text.size() > 1 && text[0] == '0') return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool startsWithPrefix(const std::string& name, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return name.starts_with(p); });
}

constexpr std::string_view kClipTemporarySuffix = ".part";

/// An unlock's clip: "<UUID>-video.mp4" or "<UUID>-video-<n>.mp4".
bool isClipName(std::string_view name) {
    return PhotoVault::isUnlockFileName(name) && name.substr(37).starts_with("video");
}

/// A regular file, its link not followed.
bool isRegularFile(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

/// The unlock an unlock's file or a clip's temporary is of; none for any other name.
std::optional<platform::UUID> unlockOf(std::string_view name) {
    if (!PhotoVault::isUnlockFileName(name) && !PhotoVault::isClipTemporaryName(name)) return std::nullopt;
    return platform::UUID::parse(name.substr(0, 36));
}

}  // namespace

PhotoVault::PhotoVault(std::optional<fs::path> root, Clock now)
    : root_(root ? std::move(*root) : platform::applicationSupportFolder()),
      photos_(root_ / "photos"),
      now_(std::move(now)),
      writeState_(
          [](const fs::path& path, std::string_view bytes) { return platform::writeFileAtomically(path, bytes); }),
      pause_([](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }) {
    // A failure shows later, when a file cannot be written; there is nothing better to do here.
    (void)platform::makeOwnFolder(photos_);
}

void PhotoVault::setStateWriter(StateWriter writer) {
    std::lock_guard guard(lock_);
    writeState_ = std::move(writer);
}

void PhotoVault::setRetryPause(std::function<void(double)> pause) {
    std::lock_guard guard(lock_);
    pause_ = std::move(pause);
}

PhotoVault::StateLoad PhotoVault::loaded() const {
    std::lock_guard guard(lock_);
    return loaded_;
}

bool PhotoVault::held() const {
    std::lock_guard guard(lock_);
    return held_;
}

// Loading

SavedState PhotoVault::loadState() {
    std::lock_guard guard(lock_);
    held_ = false;
    handedOut_.reset();

    platform::FileRead read = platform::readOwnFile(stateFile(), kStateFileLimit);
    for (int retry = 0; retry < 2 && !read.ok() && !read.missing() && !read.refused; ++retry) {
        pause_(0.1);
        read = platform::readOwnFile(stateFile(), kStateFileLimit);
    }
    if (read.refused)
        return renameUnreadable(read.status.code == EFBIG ? "is larger than any history" : "is not a regular file");

    SavedState result;
    if (!read.ok()) {
        if (!read.missing()) {
            loaded_ = StateLoad::unreadable(std::nullopt);
            held_ = true;
            log_.error("state.json could not be read: {}; kept as it is, Vestagon starts off with no history",
                       Public(platform::errnoText(read.status.code)));
        } else if (auto copies = static_cast<int>(keptAsideNames().size()); copies > 0) {
            loaded_ = StateLoad::gone(copies);
            log_.error(
                "state.json missing, with {} copies kept aside beside it: not a first launch, "
                "Vestagon starts off with no history",
                copies);
        } else {
            loaded_ = StateLoad::missing();
        }
    } else {
        SavedStateReading reading;
        const platform::Data& bytes = *read.data;
        auto decoded = SavedState::decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                          &reading);
        if (!decoded) return renameUnreadable("is not a state");
        result = std::move(*decoded);
        if (reading.skippedEvents > 0 || !reading.unreadableFields.empty()) {
            std::string fields;
            for (const auto& field : reading.unreadableFields) fields += (fields.empty() ? "" : " ") + field;
            loaded_ = StateLoad::partial(reading.skippedEvents, reading.unreadableFields);
            held_ = true;
            log_.error(
                "state.json read in part: {} events skipped, unreadable fields: {}; the file is kept until "
                "something changes",
                reading.skippedEvents, Public(fields));
        } else {
            loaded_ = StateLoad::read();
            log_.notice("state.json read: {} events, {}", result.events.size(), Public(result.armedAt ? "on" : "off"));
        }
    }
    // Only a held file is compared against; every other save writes straight through.
    if (held_) handedOut_ = comparisonForm(result);
    return result;
}

SavedState PhotoVault::renameUnreadable(std::string_view reason) {
    auto kept = keepAside(kUnreadablePrefix, true);
    loaded_ = StateLoad::unreadable(kept ? std::optional<std::string>(kept->name) : std::nullopt);
    held_ = !kept;
    if (kept)
        log_.error("state.json {}: renamed beside it, Vestagon starts off with no history: {}", Public(reason),
                   Private(kept->name));
    else
        log_.error("state.json {}, and couldn't be renamed: kept as it is, Vestagon starts off with no history",
                   Public(reason));
    SavedState empty;
    if (held_) handedOut_ = comparisonForm(empty);
    return empty;
}

std::optional<PhotoVault::KeptAside> PhotoVault::keepAside(std::string_view prefix, bool move) {
    std::string stem = std::string(prefix) + "-" + platform::fileStamp(now_());
    std::string candidate = stem + ".json";
    for (int n = 2; entryExists(root_ / candidate); ++n) {
        if (n > kLastClashNumber) return std::nullopt;
        candidate = stem + "-" + std::to_string(n) + ".json";
    }
    if (!move) {
        // A copy leaves state.json in place; a file that cannot even be read is moved instead.
        platform::FileRead bytes = platform::readOwnFile(stateFile(), kStateFileLimit);
        if (bytes.ok() && platform::writeFileAtomically(root_ / candidate, *bytes.data))
            return KeptAside{candidate, false};
    }
    if (!platform::moveFile(stateFile(), root_ / candidate)) return std::nullopt;
    // The copy holds the unlock history: the owner's alone, whatever mode the original had.
    platform::narrowToOwner(root_ / candidate);
    return KeptAside{candidate, true};
}

std::vector<std::string> PhotoVault::keptAsideNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        bool copy = name.starts_with(std::string(kPartialPrefix) + "-") ||
                    name.starts_with(std::string(kUnreadablePrefix) + "-");
        if (copy && name.ends_with(".json")) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string PhotoVault::comparisonForm(const SavedState& state) {
    // The arming fields mean nothing without armedAt, and a missing source reads as the owner: states that
    // differ only there are the same state.
    SavedState normal = state;
    if (!normal.armedAt) {
        normal.armedBy.reset();
        normal.armedAtMonotonicNs.reset();
        normal.armedAtBoot.reset();
        normal.updateInstall.reset();
    } else if (!normal.armedBy) {
        normal.armedBy = ArmSource::owner();
    }
    return platform::dumpSortedKeys(normal.toJson());
}

// Saving

bool PhotoVault::saveState(const SavedState& state) {
    std::string data = state.encoded();
    // One write at a time; the vault's other calls (the views' photo lookups) need not wait for the disk.
    std::lock_guard writing(writeLock_);
    std::unique_lock guard(lock_);
    if (!held_) {
        StateWriter write = writeState_;
        guard.unlock();
        if (platform::FileStatus written = write(stateFile(), data); !written) {
            log_.error("state.json not saved: the write failed: {}", Public(std::strerror(written.code)));
            return false;
        }
        return true;
    }

    if (comparisonForm(state) == handedOut_) return true;  // still what the load handed out: keep the file as it is

    auto kept = keepAside(loaded_.kind() == StateLoad::Case::partial ? kPartialPrefix : kUnreadablePrefix, false);
    if (!kept) {
        log_.error("state.json not saved: the file that didn't read whole couldn't be kept aside");
        return false;
    }
    platform::FileStatus written = writeState_(stateFile(), data);
    if (written) {
        held_ = false;
        log_.notice("state.json kept aside before the first change: {}", Private(kept->name));
        return true;
    }
    // Put things back as they were, so that the next save tries again from the same place.
    bool undone;
    if (kept->moved) {
        undone = static_cast<bool>(platform::moveFile(root_ / kept->name, stateFile()));
    } else {
        std::error_code ec;
        undone = fs::remove(root_ / kept->name, ec);
    }
    log_.error("state.json not saved: the write failed: {}; the file that didn't read whole {}",
               Public(std::strerror(written.code)), Public(undone ? "is as it was" : "is still aside"));
    return false;
}

// Unlock files

std::string PhotoVault::photoName(const platform::UUID& id, std::int64_t number) {
    return id.uuidString() + "-" + std::to_string(number) + ".jpg";
}

bool PhotoVault::isUnlockFileName(std::string_view name) {
    if (name.size() < 38 || !isUpperUUID(name.substr(0, 36)) || name[36] != '-') return false;
    std::string_view rest = name.substr(37);
    if (rest == "video.mp4") return true;
    if (rest.ends_with(".jpg")) return isNumber(rest.substr(0, rest.size() - 4));
    if (rest.starts_with("video-") && rest.ends_with(".mp4")) return isNumber(rest.substr(6, rest.size() - 10));
    return false;
}

bool PhotoVault::refuse(std::string_view name, const std::optional<platform::UUID>& id) const {
    if (isUnlockFileName(name) && (!id || name.starts_with(id->uuidString() + "-"))) return false;
    std::lock_guard guard(lock_);
    if (refusedNames_.emplace(name).second)
        log_.error("photos: {} is not a name Vestagon writes; it stays in the record and is left alone",
                   Private(std::string(name)));
    return true;
}

std::optional<fs::path> PhotoVault::fileURL(const platform::UUID& id, std::string_view name) const {
    if (refuse(name, id)) return std::nullopt;
    return photos_ / name;
}

std::optional<fs::path> PhotoVault::anyUnlockFile(std::string_view name) const {
    if (refuse(name, std::nullopt)) return std::nullopt;
    return photos_ / name;
}

std::vector<std::string> PhotoVault::writePhotos(const UnlockEvent& event, const std::vector<platform::Data>& photos) {
    return writePhotos(event.id, event.nextPhotoNumber(), photos);
}

std::vector<std::string> PhotoVault::writePhotos(const platform::UUID& id, std::int64_t first,
                                                 const std::vector<platform::Data>& photos) {
    std::vector<std::string> written;
    std::int64_t number = first;
    for (const auto& photo : photos) {
        std::string name = photoName(id, number++);
        if (platform::writeFileAtomically(photos_ / name, photo)) written.push_back(std::move(name));
    }
    return written;
}

UnlockEvent PhotoVault::newEvent(platform::Date date, const std::vector<platform::Data>& photos,
                                 UnlockEvent::VaultPhoto::Kind kind) {
    UnlockEvent event(platform::UUID::random(), date);
    event.addPhotos(writePhotos(event, photos), kind, date);
    return event;
}

void PhotoVault::deleteFile(const platform::UUID& id, std::string_view name) {
    if (auto path = fileURL(id, name)) {
        std::error_code ec;
        fs::remove(*path, ec);
    }
}

void PhotoVault::deleteFiles(const UnlockEvent& event) {
    for (const auto& name : event.files()) deleteFile(event.id, name);
    // What the record does not name: a file a stop left before its unlock named it, a clip's temporary.
    const std::string prefix = event.id.uuidString() + "-";
    std::vector<fs::path> unnamed;
    std::error_code ec;
    for (fs::directory_iterator it(photos_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && unlockOf(name) && isRegularFile(it->path())) unnamed.push_back(it->path());
    }
    for (const auto& path : unnamed) {
        std::error_code removeError;
        fs::remove(path, removeError);
    }
}

bool PhotoVault::isClipTemporaryName(std::string_view name) {
    return name.ends_with(kClipTemporarySuffix) &&
           isClipName(name.substr(0, name.size() - kClipTemporarySuffix.size()));
}

std::optional<fs::path> PhotoVault::clipTemporaryURL(const platform::UUID& id, std::string_view name) const {
    if (refuse(name, id) || !isClipName(name)) return std::nullopt;
    return photos_ / (std::string(name) + std::string(kClipTemporarySuffix));
}

bool PhotoVault::keepClip(const platform::UUID& id, std::string_view name) {
    auto temporary = clipTemporaryURL(id, name);
    if (!temporary) return false;
    if (platform::FileStatus moved = platform::moveFile(*temporary, photos_ / name); !moved) {
        log_.error("photos: a clip could not take its name: {}", Public(platform::errnoText(moved.code)));
        return false;
    }
    return true;
}

void PhotoVault::dropClipTemporary(const platform::UUID& id, std::string_view name) {
    if (auto temporary = clipTemporaryURL(id, name)) {
        std::error_code ec;
        fs::remove(*temporary, ec);
    }
}

PhotoVault::FolderSweep PhotoVault::unnamedFiles(
    const std::function<bool(const platform::UUID&, const std::string&)>& named) const {
    FolderSweep sweep;
    std::error_code ec;
    for (fs::directory_iterator it(photos_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        auto id = unlockOf(name);
        if (id && named(*id, name)) continue;
        if (!id || !isRegularFile(it->path())) {
            ++sweep.others;
            continue;
        }
        bool temporary = isClipTemporaryName(name);
        sweep.unnamed.push_back({*id, std::move(name), temporary});
    }
    return sweep;
}

bool PhotoVault::removeUnnamed(const Unnamed& file) {
    if (unlockOf(file.name) != file.id) return false;
    const fs::path path = photos_ / file.name;
    std::error_code ec;
    return isRegularFile(path) && fs::remove(path, ec);
}

void PhotoVault::deleteAll(const std::vector<UnlockEvent>& events, const std::unordered_set<platform::UUID>& spare) {
    std::lock_guard guard(lock_);
    held_ = false;

    std::unordered_set<std::string, platform::KeyedStringHash> named;  // names from state.json
    for (const auto& event : events)
        for (auto& name : event.files()) named.insert(std::move(name));
    std::vector<std::string> sparedPrefixes;
    sparedPrefixes.reserve(spare.size());
    for (const auto& id : spare) sparedPrefixes.push_back(id.uuidString() + "-");

    // Entries are gathered first: removing while iterating a folder is not safe.
    std::vector<fs::path> strays;
    std::error_code ec;
    for (fs::directory_iterator it(photos_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!named.count(name) && !startsWithPrefix(name, sparedPrefixes)) strays.push_back(it->path());
    }
    int removedFiles = 0;
    for (const auto& path : strays) {
        std::error_code removeError;
        if (fs::remove_all(path, removeError) > 0 && !removeError) ++removedFiles;
    }
    int removedCopies = 0;
    for (const auto& name : keptAsideNames()) {
        std::error_code removeError;
        if (fs::remove(root_ / name, removeError)) ++removedCopies;
    }
    if (removedFiles + removedCopies > 0)
        log_.notice("delete all: {} files no unlock named and {} kept copies of state.json removed", removedFiles,
                    removedCopies);
}

}  // namespace vestagon
