#include "platform/foundation/Defaults.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/foundation/DefaultsFileForm.h"
#include "platform/foundation/DefaultsWatcher.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"

namespace fs = std::filesystem;

namespace platform {

bool DefaultsValue::operator==(const DefaultsValue& other) const { return value_ == other.value_; }

namespace {

const Logger& log() {
    static const Logger logger("defaults");
    return logger;
}

bool validSuiteName(std::string_view name) {
    return !name.empty() && name != Defaults::standardName && name.front() != '.' &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

// ---- delivering to the main actor ------------------------------------------------------------------

// Posts work to the main actor of the runtime that was installed when it was made, and stops once that
// runtime has ended: the folder watcher's thread may outlive any one runtime (tests make one per test).
class Defaults::MainPoster {
public:
    /// The poster of the installed runtime; call on its main thread.
    static std::shared_ptr<MainPoster> current() {
        if (!hasRuntime()) return nullptr;
        struct Slot {
            Runtime* runtime = nullptr;
            std::shared_ptr<MainPoster> poster;
            ObserverToken token;
        };
        static Slot slot;
        Runtime& rt = runtime();
        if (slot.poster && slot.runtime == &rt && slot.poster->alive()) return slot.poster;
        auto poster = std::make_shared<MainPoster>(rt.loop());
        // The runtime drops its notice observers as it ends; the sentinel held by this one tells the poster.
        auto sentinel = std::make_shared<Sentinel>(poster);
        slot.token = rt.notices().addObserver("platform.defaults.runtimeLifetime", [sentinel](const Notice&) {});
        slot.runtime = &rt;
        slot.poster = poster;
        return poster;
    }

    explicit MainPoster(RunLoop& loop) : loop_(&loop) {}

    bool alive() {
        std::lock_guard lock(mutex_);
        return loop_ != nullptr;
    }

    bool post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        if (!loop_) return false;
        loop_->post(std::move(work));
        return true;
    }

private:
    struct Sentinel {
        explicit Sentinel(const std::shared_ptr<MainPoster>& p) : poster(p) {}
        ~Sentinel() {
            if (auto p = poster.lock()) {
                std::lock_guard lock(p->mutex_);
                p->loop_ = nullptr;
            }
        }
        std::weak_ptr<MainPoster> poster;
    };

    std::mutex mutex_;
    RunLoop* loop_;
};

// ---- the registry of stores ------------------------------------------------------------------------

namespace {

struct Registry {
    std::mutex mutex;
    std::shared_ptr<Defaults> standard;
    std::map<std::string, std::shared_ptr<Defaults>, std::less<>> suites;
    std::vector<std::shared_ptr<Defaults>> retired;  // handed out before a reset; kept valid
};

Registry& registry() {
    static auto* r = new Registry();  // never destroyed: references to the stores stay valid until exit
    return *r;
}

}  // namespace

Defaults& Defaults::standard() { return *standardShared(); }

std::shared_ptr<Defaults> Defaults::standardShared() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.standard)
        r.standard = make(std::string(standardName), configFolder() / (std::string(standardName) + ".json"));
    return r.standard;
}

std::shared_ptr<Defaults> Defaults::suite(std::string_view name) {
    if (!validSuiteName(name)) return nullptr;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.suites.find(name);
    if (it != r.suites.end()) return it->second;
    auto store = make(std::string(name), configFolder() / (std::string(name) + ".json"));
    r.suites.emplace(std::string(name), store);
    return store;
}

std::optional<Defaults::Dictionary> Defaults::readSuite(std::string_view name) {
    if (!validSuiteName(name)) return std::nullopt;
    auto read = readOwnFile(configFolder() / (std::string(name) + ".json"), maxFileBytes);
    if (!read.ok()) return std::nullopt;
    std::string problem;
    auto json = defaultsfile::parseSuiteFile(*read.data, &problem);
    if (!json) return std::nullopt;
    Dictionary values;
    for (const auto& [key, element] : json->items())
        if (auto value = defaultsfile::decode(element)) values.emplace(key, std::move(*value));
    return values;
}

std::shared_ptr<Defaults> Defaults::atPath(const fs::path& file) { return make(file.stem().string(), file); }

void Defaults::resetForTesting() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.standard) r.retired.push_back(std::move(r.standard));
    for (auto& [name, store] : r.suites) r.retired.push_back(std::move(store));
    r.standard.reset();
    r.suites.clear();
}

std::shared_ptr<Defaults> Defaults::make(std::string name, fs::path file) {
    std::shared_ptr<Defaults> store(new Defaults(std::move(name), std::move(file)));
    store->load();
    DefaultsWatcher::shared().watch(store);
    return store;
}

Defaults::Defaults(std::string name, fs::path file) : name_(std::move(name)), file_(std::move(file)) {}

Defaults::~Defaults() {
    // A soon change the store's last owner let go of before its write is written now.
    std::lock_guard file(fileMutex_);
    std::lock_guard lock(mutex_);
    if (writeOpen_) (void)writeLocked();
}

// ---- the file ----------------------------------------------------------------------------------------

void Defaults::load() {
    std::lock_guard lock(mutex_);
    auto made = makeFolder(file_.parent_path());
    if (!made) {
        problem_ = made.message;
        log().error("defaults: folder for {} not made: {}", Public(name_), made.message);
    }
    whole_ = made.ok();
    readFileLocked(true);
}

Defaults::Identity Defaults::identityOnDisk() const {
    struct stat st {};
    if (::lstat(file_.c_str(), &st) != 0) return Identity{};
    return Identity{true, st.st_dev, st.st_ino,
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                    static_cast<std::int64_t>(st.st_size)};
}

void Defaults::readFileLocked(bool atLoad) {
    Identity identity = identityOnDisk();
    Dictionary values;
    std::map<std::string, Json> undecodable;
    if (identity.exists) {
        auto read = readOwnFile(file_, maxFileBytes);
        if (!read.ok() && !read.missing()) {
            keepAsideLocked(read.status.code == EFBIG ? "is larger than " + std::to_string(maxFileBytes) + " bytes"
                            : read.refused            ? std::string("is not a regular file")
                                                      : "could not be read (" + read.status.message + ")");
            identity_ = identityOnDisk();
            return;
        }
        if (read.ok()) {
            std::string problem;
            auto json = defaultsfile::parseSuiteFile(*read.data, &problem);
            if (!json) {
                keepAsideLocked(problem);
                identity_ = identityOnDisk();
                return;
            }
            for (const auto& [key, element] : json->items()) {
                if (auto value = defaultsfile::decode(element))
                    values.emplace(key, std::move(*value));
                else
                    undecodable.emplace(key, element);
            }
            if (!undecodable.empty()) whole_ = false;
            if (!undecodable.empty())
                log().error("defaults: {} values in {} not readable, kept as they are", undecodable.size(),
                            Public(name_));
        }
    }
    if (!atLoad) {
        // Another process wrote the file: its values, and this store's changes it has not written yet over them.
        for (const auto& [key, version] : unwritten_) {
            undecodable.erase(key);
            if (auto mine = values_.find(key); mine != values_.end())
                values.insert_or_assign(key, mine->second);
            else
                values.erase(key);
        }
        for (const auto& [key, value] : values) {
            auto old = values_.find(key);
            if (old == values_.end() || !(old->second == value)) pending_.insert(key);
        }
        for (const auto& [key, value] : values_)
            if (!values.count(key)) pending_.insert(key);
    }
    values_ = std::move(values);
    undecodable_ = std::move(undecodable);
    identity_ = identity;
    frozen_ = false;
}

void Defaults::keepAsideLocked(const std::string& reason) {
    whole_ = false;
    const std::string stem = file_.stem().string();
    const std::string stamp = fileStamp(Date::now());
    fs::path target;
    for (int n = 1; n <= 100; ++n) {
        std::string name = stem + ".unreadable-";
        name += stamp;
        if (n > 1) name += "-" + std::to_string(n);
        name += ".json";
        target = file_.parent_path() / name;
        if (!fs::exists(target)) break;
    }
    if (auto moved = moveFile(file_, target); moved) {
        narrowToOwner(target);  // the owner's alone, whatever mode the original had
        keptAside_ = target;
        frozen_ = false;
        problem_ = file_.filename().string() + " " + reason + "; kept aside as " + target.filename().string();
        log().error("defaults: {} {}, kept aside as {}", Public(file_.filename().string()), reason, target.filename());
    } else {
        frozen_ = true;
        problem_ = file_.filename().string() + " " + reason + " and could not be kept aside (" + moved.message +
                   "); it is left in place and not written over";
        log().fault("defaults: {} {}, not kept aside: left in place, not written over",
                    Public(file_.filename().string()), reason);
    }
}

bool Defaults::writeLocked() {
    // Everything held is written here: a soon write asked for finds nothing left.
    writeOpen_ = false;
    if (frozen_) {
        log().error("defaults: {} not saved: the unreadable file is left in place", Public(name_));
        return false;
    }
    const std::uint64_t version = version_;
    return wroteLocked(writeText(encodeLocked()), version);
}

std::string Defaults::encodeLocked() const {
    Json object = Json::object();
    for (const auto& [key, value] : values_) object[key] = defaultsfile::encode(value);
    for (const auto& [key, raw] : undecodable_)
        if (!values_.count(key)) object[key] = raw;
    return object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

FileStatus Defaults::writeText(const std::string& text) const {
    auto status = writeFileAtomically(file_, text);
    if (!status && status.code == ENOENT && makeFolder(file_.parent_path())) status = writeFileAtomically(file_, text);
    return status;
}

bool Defaults::wroteLocked(const FileStatus& status, std::uint64_t version) {
    if (!status) {
        problem_ = status.message;
        if (failedWrites_++ == 0)
            log().error("defaults: {} not saved: the write failed: {}; it is tried again until it is",
                        Public(file_.filename().string()), Public(std::strerror(status.code)));
        // A change is still tried at once (a switch the owner flips is saved as soon as it can be); the
        // timer tries again at a pace, so the values held here are written once the folder is writable.
        scheduleRetryLocked();
        return false;
    }
    if (failedWrites_ > 0)
        log().notice("defaults: {} saved after {} failed writes", Public(file_.filename().string()), failedWrites_);
    failedWrites_ = 0;
    identity_ = identityOnDisk();
    savedVersion_ = std::max(savedVersion_, version);
    std::erase_if(unwritten_, [version](const auto& entry) { return entry.second <= version; });
    return true;
}

void Defaults::scheduleRetryLocked() {
    if (!hasRuntime()) return;
    // 1 s after the first failure, doubling up to a minute.
    const int doublings = std::min(failedWrites_ - 1, 6);
    const double pace = std::min(retryPaceLimit, static_cast<double>(1 << doublings));
    nextWriteAt_ = clockSeconds(ClockKind::uptime) + pace;
    armRetryLocked();
}

void Defaults::armRetryLocked() {
    if (retryScheduled_) return;
    retryScheduled_ = true;
    // Changes may come from any thread; timers are set on the main one.
    runtime().loop().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        double at = 0;
        {
            std::lock_guard lock(self->mutex_);
            at = self->nextWriteAt_;
        }
        runtime().loop().schedule(ClockKind::uptime, at, [weak] {
            if (auto again = weak.lock()) again->retryWrite();
        });
    });
}

void Defaults::retryWrite() {
    std::lock_guard file(fileMutex_);
    std::lock_guard lock(mutex_);
    retryScheduled_ = false;
    if (!aheadLocked() || frozen_) return;
    if (clockSeconds(ClockKind::uptime) < nextWriteAt_) {
        armRetryLocked();
        return;
    }
    (void)writeLocked();  // the values held here are the ones not yet saved
}

void Defaults::refreshLocked() {
    // The file a worker is writing is this store's own: it is taken for the one read once the write ends.
    if (writing_) return;
    dirty_ = false;
    if (identityOnDisk() != identity_) readFileLocked(false);
}

void Defaults::synchronize() {
    std::lock_guard lock(mutex_);
    refreshLocked();
    if (!pending_.empty()) postPendingLocked();
}

void Defaults::fileChangedElsewhere() {
    dirty_ = true;
    std::lock_guard lock(mutex_);
    if (poster_) {
        poster_->post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->deliverPending();
        });
    }
}

void Defaults::postPendingLocked() {
    if (!poster_) return;
    poster_->post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->deliverPending();
    });
}

void Defaults::deliverPending() {
    std::vector<std::pair<std::string, std::optional<DefaultsValue>>> changes;
    {
        std::lock_guard lock(mutex_);
        refreshLocked();
        for (const auto& key : pending_) {
            auto it = values_.find(key);
            changes.emplace_back(key, it == values_.end() ? std::nullopt : std::optional(it->second));
        }
        pending_.clear();
    }
    for (const auto& [key, value] : changes) notify(key, value);
}

// ---- writing and observing -----------------------------------------------------------------------------

bool Defaults::setObject(std::string_view key, DefaultsValue value, Write when) {
    return change(key, std::move(value), when);
}

bool Defaults::removeObjectForKey(std::string_view key, Write when) { return change(key, std::nullopt, when); }

bool Defaults::change(std::string_view key, std::optional<DefaultsValue> value, Write when) {
    if (value && !defaultsfile::nestsWithin(*value, maxNesting)) {
        log().error("defaults: a value for {} not kept: it nests deeper than {} levels", Public(name_), maxNesting);
        return false;
    }
    const bool onMain = hasRuntime() && runtime().isMainThread();
    const bool later = when == Write::soon && hasRuntime() && !runtime().isShuttingDown();
    std::string name(key);
    bool written = true;
    {
        // A write at once waits for a worker's write under way, and so comes after it.
        std::unique_lock file(fileMutex_, std::defer_lock);
        if (!later) file.lock();
        std::lock_guard lock(mutex_);
        // Another program's change that this one has not read yet is kept, not written over (a soon write reads
        // it as its turn comes, off the main actor).
        if (!later) refreshLocked();
        if (!value && !values_.count(name) && !undecodable_.count(name)) return true;
        const auto held = value ? values_.find(name) : values_.end();
        const bool same = held != values_.end() && held->second == *value;
        if (value)
            values_.insert_or_assign(name, *value);
        else
            values_.erase(name);
        undecodable_.erase(name);
        if (!same) unwritten_.insert_or_assign(name, ++version_);
        // What the file already holds is not written again: a start sets many values to what they were, and
        // each write waits for the disk.
        if (same && !aheadLocked())
            written = true;
        else if (later)
            requestWriteLocked();
        else
            written = writeLocked();
        if (!onMain) pending_.insert(name);
        if (!pending_.empty()) postPendingLocked();
    }
    if (later && onMain) watchRuntimeEnd();
    if (onMain) notify(name, value);
    return written;
}

// ---- writing from a worker -------------------------------------------------------------------------------

void Defaults::requestWriteLocked() {
    writeOpen_ = true;
    if (handPosted_) return;
    handPosted_ = true;
    // One turn later, so that the changes of this turn go in one write.
    runtime().loop().post([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->handWrite();
    });
}

void Defaults::handWrite() {
    watchRuntimeEnd();
    auto& rt = runtime();
    const double now = clockSeconds(ClockKind::uptime);
    {
        std::lock_guard lock(mutex_);
        handPosted_ = false;
        // A write asked for and not begun takes these changes too; one under way is followed by this one.
        if (!writeOpen_ || writeAsked_) return;
        // A second after the last at the soonest: a storm of changes costs a write a second.
        if (lastSoonWrite_ && now >= *lastSoonWrite_ && now < *lastSoonWrite_ + soonSpacing) {
            handPosted_ = true;
            rt.loop().schedule(ClockKind::uptime, *lastSoonWrite_ + soonSpacing, [weak = weak_from_this()] {
                if (auto self = weak.lock()) self->handWrite();
            });
            return;
        }
        writeAsked_ = true;
    }
    lastSoonWrite_ = now;
    rt.loop().beginExternal();
    // Counted as ended whether or not the pool ran it: a stopped pool drops its jobs (the runtime's end wrote).
    auto ended = std::shared_ptr<void>(nullptr, [&rt](void*) { rt.loop().finishExternal([] {}); });
    rt.workers().submit([weak = weak_from_this(), ended] {
        if (auto self = weak.lock()) self->writeSoon();
    });
}

void Defaults::writeSoon() {
    std::lock_guard file(fileMutex_);
    std::string text;
    std::uint64_t version = 0;
    {
        std::lock_guard lock(mutex_);
        writeAsked_ = false;
        if (!writeOpen_) return;  // written meanwhile, at once
        writeOpen_ = false;
        refreshLocked();
        if (!pending_.empty()) postPendingLocked();
        if (frozen_) {
            log().error("defaults: {} not saved: the unreadable file is left in place", Public(name_));
            return;
        }
        version = version_;
        text = encodeLocked();
        writing_ = true;
    }
    const auto status = writeText(text);
    std::lock_guard lock(mutex_);
    writing_ = false;
    (void)wroteLocked(status, version);  // a failure is logged and tried again there
}

void Defaults::watchRuntimeEnd() {
    Runtime& rt = runtime();
    if (endingFor_ == &rt) return;
    endingFor_ = &rt;
    ending_ = rt.whenEnding([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->endingFor_ = nullptr;
        std::lock_guard file(self->fileMutex_);  // after the write under way
        std::lock_guard lock(self->mutex_);
        self->handPosted_ = false;  // the turn posted goes with the loop
        self->lastSoonWrite_.reset();
        if (self->writeOpen_) (void)self->writeLocked();
    });
}

AnyCancellable Defaults::observe(std::string_view key, Observer observer) {
    {
        std::lock_guard lock(mutex_);
        if (!poster_ || !poster_->alive()) poster_ = MainPoster::current();
    }
    auto id = observers_->nextId++;
    observers_->entries.push_back({id, std::string(key), std::move(observer)});
    return AnyCancellable([weak = std::weak_ptr<Observers>(observers_), id] {
        if (auto obs = weak.lock()) std::erase_if(obs->entries, [id](const auto& e) { return e.id == id; });
    });
}

Publisher<std::optional<DefaultsValue>> Defaults::publisher(std::string_view key) {
    return Publisher<std::optional<DefaultsValue>>(
        [weak = weak_from_this(), key = std::string(key)](const Publisher<std::optional<DefaultsValue>>::Sink& sink) {
            auto self = weak.lock();
            if (!self) return AnyCancellable();
            auto subscription = self->observe(key, sink);
            sink(self->objectForKey(key));
            return subscription;
        });
}

void Defaults::notify(const std::string& key, const std::optional<DefaultsValue>& value) {
    std::vector<std::uint64_t> ids;
    for (const auto& e : observers_->entries)
        if (e.key == key) ids.push_back(e.id);
    // An observer removed by an earlier one during this round is not called.
    for (auto id : ids) {
        auto& entries = observers_->entries;
        auto it = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e.id == id; });
        if (it == entries.end()) continue;
        auto fn = it->fn;
        fn(value);
    }
}

}  // namespace platform
