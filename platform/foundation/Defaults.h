#pragma once
// User defaults: typed values under dotted keys, kept in one JSON file per suite under
// $XDG_CONFIG_HOME/Vestagon/ (default ~/.config/Vestagon). The standard store is "com.quorix.vestagon.json";
// a named suite is "<name>.json" (the app group's suite is read by both deliverables).
//
// A change goes to the file at once, atomically; or, asked with Write::soon, from a worker with the other
// changes of its turn (a second after the last such write at the soonest), so that the main actor never waits
// on the disk for a value it changes often. What is still to be written as the runtime begins to end (or as
// the store goes) is written then. The writes take turns, each with the values as they stand when its turn
// comes, so that a later file never lacks a change an earlier one held; a change another process made
// meanwhile is kept beside the ones not written yet. Observers of a key are told on the main actor: at once for
// a change made on the main actor, one turn later for a change made on another thread or by another process
// (the folder is watched). A suite file that cannot be read is kept aside as "<name>.unreadable-<stamp>.json",
// logged and reported by keptAsideFile(); it is never written over. So is a file larger than maxFileBytes, a link
// or anything but a regular file in its place, and a file with a value nested deeper than maxNesting.
//
// Reads and writes are safe from any thread; observe() and publisher() are for the main actor.
#include <sys/types.h>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"

namespace platform {

/// One stored value: a Boolean, integer, double, text, bytes, date, array or dictionary.
class DefaultsValue {
public:
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue>;

    DefaultsValue(bool value) : value_(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) DefaultsValue(T value) : value_(static_cast<std::int64_t>(value)) {}
    DefaultsValue(double value) : value_(value) {}
    DefaultsValue(std::string value) : value_(std::move(value)) {}
    DefaultsValue(std::string_view value) : value_(std::string(value)) {}
    DefaultsValue(const char* value) : value_(std::string(value)) {}
    DefaultsValue(Data value) : value_(std::move(value)) {}
    DefaultsValue(Date value) : value_(value) {}
    DefaultsValue(Array value) : value_(std::move(value)) {}
    DefaultsValue(Dictionary value) : value_(std::move(value)) {}

    /// The value when it holds a T (bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary).
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value_);
    }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value_);
    }

    bool operator==(const DefaultsValue& other) const;

private:
    std::variant<bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary> value_;
};

class Defaults : public std::enable_shared_from_this<Defaults> {
public:
    using Value = DefaultsValue;
    using Array = DefaultsValue::Array;
    using Dictionary = DefaultsValue::Dictionary;
    using Observer = std::function<void(const std::optional<DefaultsValue>&)>;

    static constexpr std::string_view standardName = "com.quorix.vestagon";
    static constexpr std::string_view appGroupSuiteName = "K7R2M9Q4XV.com.quorix.vestagon";
    /// The deepest a value may nest (arrays and dictionaries within each other); no setting comes near it.
    static constexpr int maxNesting = 64;
    /// The largest suite file read; the program writes far less.
    static constexpr std::size_t maxFileBytes = std::size_t{16} * 1024 * 1024;
    /// The longest wait between two attempts to save a file that could not be written.
    static constexpr double retryPaceLimit = 60;

    /// The standard store. Its folder is read from the environment on first use (see resetForTesting).
    static Defaults& standard();
    static std::shared_ptr<Defaults> standardShared();
    /// A named suite; none for a name that cannot be one (empty, the standard store's, a path).
    static std::shared_ptr<Defaults> suite(std::string_view name);
    /// The values of a named suite's file, read once as they stand: no folder is made, a damaged file is not
    /// kept aside, nothing is watched or written. Values this build cannot read are left out. None when the
    /// name cannot be a suite or the file is missing, unreadable or not a dictionary. For readers that must
    /// never write (the widget).
    static std::optional<Dictionary> readSuite(std::string_view name);
    /// A store over any file (tests, tools). Each call makes a new store.
    static std::shared_ptr<Defaults> atPath(const std::filesystem::path& file);
    /// Forgets the standard store and the suites, so that the next use reads $XDG_CONFIG_HOME again.
    /// Stores handed out before stay valid (over their old files). For tests.
    static void resetForTesting();

    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // Reading, with the platform's conversions.
    std::optional<DefaultsValue> objectForKey(std::string_view key) const;
    /// false when missing; numbers: not zero; texts: "YES"/"true" (any case) or a number not zero.
    bool boolForKey(std::string_view key) const;
    /// 0 when missing; doubles cut toward zero (held to the 64-bit range); true is 1; texts read as numbers.
    std::int64_t integerForKey(std::string_view key) const;
    /// 0 when missing; Booleans are 0 and 1; texts read as numbers.
    double doubleForKey(std::string_view key) const;
    /// Texts, and numbers written as text; none otherwise.
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Data> dataForKey(std::string_view key) const;
    std::optional<Date> dateForKey(std::string_view key) const;
    std::optional<Array> arrayForKey(std::string_view key) const;
    /// An array whose elements are all texts; none otherwise.
    std::optional<std::vector<std::string>> stringArrayForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
    /// Every key and value.
    Dictionary dictionaryRepresentation() const;

    /// When a change reaches the file.
    enum class Write {
        /// Before the setter returns, which answers whether the file was written.
        now,
        /// From a worker, after the turn the change was made in and `soonSpacing` after the last such write at
        /// the soonest: the setter answers whether the value was kept. For the values the main actor changes
        /// often (the check-in watch's at each beat); a failed write is logged and tried again as any other.
        /// Without a runtime, or once it has begun to end, at once.
        soon,
    };
    /// Seconds of uptime from one write from a worker to the next: a storm of changes costs a write a second.
    static constexpr double soonSpacing = 1.0;

    // Writing. Each returns whether the file was written (with Write::soon: whether the value was kept); the
    // value is kept in memory either way, except one nested deeper than maxNesting, which is refused (false,
    // nothing changes). Every failed write is logged here, with the suite's name, so a caller with nothing to
    // add may drop the answer.
    bool setObject(std::string_view key, DefaultsValue value, Write when = Write::now);
    bool setBool(std::string_view key, bool value, Write when = Write::now) {
        return setObject(key, DefaultsValue(value), when);
    }
    bool setInteger(std::string_view key, std::int64_t value, Write when = Write::now) {
        return setObject(key, DefaultsValue(value), when);
    }
    bool setDouble(std::string_view key, double value, Write when = Write::now) {
        return setObject(key, DefaultsValue(value), when);
    }
    bool setString(std::string_view key, std::string value, Write when = Write::now) {
        return setObject(key, DefaultsValue(std::move(value)), when);
    }
    bool setData(std::string_view key, Data value, Write when = Write::now) {
        return setObject(key, DefaultsValue(std::move(value)), when);
    }
    bool setDate(std::string_view key, Date value, Write when = Write::now) {
        return setObject(key, DefaultsValue(value), when);
    }
    bool removeObjectForKey(std::string_view key, Write when = Write::now);

    /// Calls `observer` on the main actor with the key's new value (none when removed) after each change.
    [[nodiscard]] AnyCancellable observe(std::string_view key, Observer observer);
    /// The key's current value, then each new one, on the main actor.
    Publisher<std::optional<DefaultsValue>> publisher(std::string_view key);

    /// Reads the file again now if it changed on disk (observers are told one turn later).
    void synchronize();

    const std::string& name() const { return name_; }
    const std::filesystem::path& filePath() const { return file_; }
    /// Where an unreadable file was kept aside at load; none when the file read well (or was not there).
    std::optional<std::filesystem::path> keptAsideFile() const;
    /// A sentence for the last problem with the file (an unreadable file, a failed write); none when well.
    std::optional<std::string> lastProblem() const;
    /// True when the suite was read whole: its folder could be made and its file was absent or read in full.
    /// False when the file was kept aside, could not be read, held values this build cannot read, or the
    /// folder was unusable; what is stored then says nothing about what an earlier start wrote.
    bool readWhole() const;

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t size = 0;
        bool operator==(const Identity&) const = default;
    };
    struct ObserverEntry {
        std::uint64_t id;
        std::string key;
        Observer fn;
    };
    struct Observers {
        std::vector<ObserverEntry> entries;
        std::uint64_t nextId = 1;
    };
    class MainPoster;
    friend class DefaultsWatcher;

    Defaults(std::string name, std::filesystem::path file);
    static std::shared_ptr<Defaults> make(std::string name, std::filesystem::path file);

    void load();
    Identity identityOnDisk() const;
    /// Reads the file again when it is not the one last read or written; changed keys go to pending_.
    void refreshLocked();
    void readFileLocked(bool atLoad);
    void keepAsideLocked(const std::string& reason);
    /// Under fileMutex_ and mutex_: writes the values as they are, on the calling thread.
    bool writeLocked();
    /// The file's text for the values as they are.
    std::string encodeLocked() const;
    /// Writes `text`, making the folder again when it is gone.
    FileStatus writeText(const std::string& text) const;
    /// Takes the outcome of a write of the values as they were at `version`; true when written.
    bool wroteLocked(const FileStatus& status, std::uint64_t version);
    /// Values changed since the file was last written.
    bool aheadLocked() const { return savedVersion_ != version_; }
    /// Under mutex_: the open changes are handed to a worker's write one turn later.
    void requestWriteLocked();
    /// On the main actor: the open changes go to a worker, unless its write is already asked for.
    void handWrite();
    /// On a worker: writes the values as they stand when its turn comes.
    void writeSoon();
    /// On the main actor: what is still open is written as the installed runtime begins to end.
    void watchRuntimeEnd();
    /// After a failed write: sets the time of the next attempt and a timer for it.
    void scheduleRetryLocked();
    void armRetryLocked();
    void retryWrite();
    void fileChangedElsewhere();
    void postPendingLocked();
    void deliverPending();
    void notify(const std::string& key, const std::optional<DefaultsValue>& value);
    bool change(std::string_view key, std::optional<DefaultsValue> value, Write when);
    std::optional<DefaultsValue> lookup(std::string_view key) const;

    const std::string name_;
    const std::filesystem::path file_;

    // Taken before mutex_, by every write for all of it: one write at a time, each with the values as they stand
    // once its turn has come. Readers and changes take mutex_ alone, and so never wait for the disk.
    std::mutex fileMutex_;
    mutable std::mutex mutex_;
    Dictionary values_;
    std::map<std::string, Json> undecodable_;  // entries this build cannot read, written back unchanged
    Identity identity_;
    std::atomic<bool> dirty_{false};
    bool frozen_ = false;             // the unreadable file could not be moved aside: never write over it
    std::uint64_t version_ = 0;       // counts the changes
    std::uint64_t savedVersion_ = 0;  // the changes the file holds; behind version_ after a failed or soon write
    // The keys changed since the file was last written, with the count (version_) of their last change: their
    // values in memory are kept over another process's file when it is read again.
    std::map<std::string, std::uint64_t, std::less<>> unwritten_;
    bool writeOpen_ = false;   // a soon change waits for a write
    bool handPosted_ = false;  // the turn that hands it to a worker is posted
    bool writeAsked_ = false;  // a worker's write is asked for and has not taken the values yet
    bool writing_ = false;     // a worker writes: the file that changes meanwhile is this store's own
    int failedWrites_ = 0;     // in a row; the first is logged, and each widens the pace of the next
    double nextWriteAt_ = 0;   // uptime before which no write is tried again
    bool retryScheduled_ = false;
    bool whole_ = false;  // see readWhole()
    std::optional<std::filesystem::path> keptAside_;
    std::optional<std::string> problem_;
    std::set<std::string> pending_;  // keys changed outside the main actor, not yet told
    std::shared_ptr<MainPoster> poster_;

    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();  // main actor only
    // Main actor only: the runtime whose end writes what is open, and its hook; when the last write from a worker
    // was asked for (uptime).
    const void* endingFor_ = nullptr;
    ObserverToken ending_;
    std::optional<double> lastSoonWrite_;
};

}  // namespace platform
