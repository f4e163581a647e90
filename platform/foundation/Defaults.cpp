#include "platform/foundation/Defaults.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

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

// ---- the file form -------------------------------------------------------------------------------
// Booleans, integers, doubles, texts, arrays and dictionaries are plain JSON. Bytes, dates and doubles
// JSON cannot hold are one-member objects: {"$data": base64}, {"$date": seconds since 2001},
// {"$double": "nan"|"inf"|"-inf"}. A dictionary that could be mistaken for one of these is wrapped as
// {"$dict": {...}}. Doubles are written with a point or exponent, so they read back as doubles.

constexpr std::string_view kTags[] = {"$data", "$date", "$double", "$dict"};

bool looksTagged(const DefaultsValue::Dictionary& dict) {
    if (dict.size() != 1) return false;
    for (auto tag : kTags)
        if (dict.begin()->first == tag) return true;
    return false;
}

// Whether `value` nests no deeper than `levels`; descends at most that far.
bool nestsWithin(const DefaultsValue& value, int levels) {
    if (auto array = value.get<DefaultsValue::Array>()) {
        if (levels < 1) return false;
        return std::all_of(array->begin(), array->end(), [&](const auto& e) { return nestsWithin(e, levels - 1); });
    }
    if (auto dict = value.get<DefaultsValue::Dictionary>()) {
        // A dictionary that looks tagged is written one level deeper, inside {"$dict": ...}.
        int own = looksTagged(*dict) ? 2 : 1;
        if (levels < own) return false;
        return std::all_of(dict->begin(), dict->end(),
                           [&](const auto& e) { return nestsWithin(e.second, levels - own); });
    }
    return true;
}

// The file is read as a whole or kept aside: a value nested past the bound is damage, not a value to skip,
// since the decoder below recurses once per level.
std::optional<Json> parseSuiteFile(const Data& bytes, std::string* problem) {
    auto json = parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!json)
        *problem = "is not JSON";
    else if (!json->is_object())
        *problem = "is not a dictionary";
    // One level more than a value's bound: the file's own dictionary.
    else if (!platform::nestsWithin(*json, Defaults::maxNesting + 1))
        *problem = "nests deeper than " + std::to_string(Defaults::maxNesting) + " levels";
    else
        return json;
    return std::nullopt;
}

Json encode(const DefaultsValue& value) {
    if (auto b = value.get<bool>()) return *b;
    if (auto i = value.get<std::int64_t>()) return *i;
    if (auto d = value.get<double>()) {
        if (std::isfinite(*d)) return *d;
        return Json{{"$double", std::isnan(*d) ? "nan" : (*d > 0 ? "inf" : "-inf")}};
    }
    if (auto s = value.get<std::string>()) return *s;
    if (auto data = value.get<Data>()) return Json{{"$data", base64Encode(*data)}};
    if (auto date = value.get<Date>()) return Json{{"$date", date->secondsSince2001}};
    if (auto array = value.get<DefaultsValue::Array>()) {
        Json out = Json::array();
        for (const auto& element : *array) out.push_back(encode(element));
        return out;
    }
    const auto& dict = *value.get<DefaultsValue::Dictionary>();
    Json out = Json::object();
    for (const auto& [key, element] : dict) out[key] = encode(element);
    if (looksTagged(dict)) return Json{{"$dict", std::move(out)}};
    return out;
}

std::optional<DefaultsValue> decode(const Json& json);

std::optional<DefaultsValue> decodeDictionary(const Json& object) {
    DefaultsValue::Dictionary dict;
    for (const auto& [key, element] : object.items()) {
        auto value = decode(element);
        if (!value) return std::nullopt;
        dict.emplace(key, std::move(*value));
    }
    return DefaultsValue(std::move(dict));
}

std::optional<DefaultsValue> decode(const Json& json) {
    switch (json.type()) {
        case Json::value_t::boolean: return DefaultsValue(json.get<bool>());
        case Json::value_t::number_integer: return DefaultsValue(json.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            auto u = json.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return DefaultsValue(static_cast<std::int64_t>(u));
            return DefaultsValue(static_cast<double>(u));
        }
        case Json::value_t::number_float: return DefaultsValue(json.get<double>());
        case Json::value_t::string: return DefaultsValue(json.get<std::string>());
        case Json::value_t::array: {
            DefaultsValue::Array array;
            for (const auto& element : json) {
                auto value = decode(element);
                if (!value) return std::nullopt;
                array.push_back(std::move(*value));
            }
            return DefaultsValue(std::move(array));
        }
        case Json::value_t::object: {
            if (json.size() == 1) {
                auto first = json.begin();
                const std::string& tag = first.key();
                const Json& inner = first.value();
                if (tag == "$data") {
                    if (!inner.is_string()) return std::nullopt;
                    auto bytes = base64Decode(inner.get<std::string>());
                    if (!bytes) return std::nullopt;
                    return DefaultsValue(std::move(*bytes));
                }
                if (tag == "$date") {
                    if (!inner.is_number()) return std::nullopt;
                    return DefaultsValue(Date{inner.get<double>()});
                }
                if (tag == "$double") {
                    auto text = inner.is_string() ? inner.get<std::string>() : "";
                    if (text == "nan") return DefaultsValue(std::numeric_limits<double>::quiet_NaN());
                    if (text == "inf") return DefaultsValue(std::numeric_limits<double>::infinity());
                    if (text == "-inf") return DefaultsValue(-std::numeric_limits<double>::infinity());
                    return std::nullopt;
                }
                if (tag == "$dict") {
                    if (!inner.is_object()) return std::nullopt;
                    return decodeDictionary(inner);
                }
            }
            return decodeDictionary(json);
        }
        default: return std::nullopt;
    }
}

// ---- conversions as the platform's readers made them ----------------------------------------------

std::string_view trimmedStart(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    return text;
}

std::int64_t integerFromText(std::string_view text) {
    text = trimmedStart(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        return !text.empty() && text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                                    : std::numeric_limits<std::int64_t>::max();
    return ec == std::errc() ? value : 0;
}

double doubleFromText(std::string_view text) {
    text = trimmedStart(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? value : 0;
}

std::int64_t integerFromDouble(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (d < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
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

// ---- watching the folders for changes by other processes --------------------------------------------

class DefaultsWatcher {
public:
    static DefaultsWatcher& shared() {
        static auto* watcher = new DefaultsWatcher();  // its thread runs until the process ends
        return *watcher;
    }

    void watch(const std::shared_ptr<Defaults>& store) {
        std::lock_guard lock(mutex_);
        if (fd_ < 0) {
            fd_ = ::inotify_init1(IN_CLOEXEC);
            if (fd_ < 0) {
                log().error("defaults: changes by other programs will not be seen: no inotify");
                return;
            }
            std::thread([this] { run(); }).detach();
        }
        fs::path folder = store->filePath().parent_path();
        int wd = ::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE);
        if (wd < 0) {
            log().error("defaults: changes by other programs to {} will not be seen", store->filePath());
            return;
        }
        folders_[wd] = folder;
        auto& list = stores_[store->filePath()];
        std::erase_if(list, [](const auto& w) { return w.expired(); });
        list.push_back(store);
    }

private:
    void run() {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            std::vector<std::shared_ptr<Defaults>> changed;
            {
                std::lock_guard lock(mutex_);
                for (char* p = buffer; p < buffer + n;) {
                    auto* event = reinterpret_cast<inotify_event*>(p);
                    p += sizeof(inotify_event) + event->len;
                    if (event->len == 0) continue;
                    auto folder = folders_.find(event->wd);
                    if (folder == folders_.end()) continue;
                    auto found = stores_.find(folder->second / event->name);
                    if (found == stores_.end()) continue;
                    for (auto& weak : found->second)
                        if (auto store = weak.lock()) changed.push_back(std::move(store));
                }
            }
            for (auto& store : changed) store->fileChangedElsewhere();
        }
    }

    std::mutex mutex_;
    int fd_ = -1;
    std::map<int, fs::path> folders_;
    std::map<fs::path, std::vector<std::weak_ptr<Defaults>>> stores_;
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
    auto json = parseSuiteFile(*read.data, &problem);
    if (!json) return std::nullopt;
    Dictionary values;
    for (const auto& [key, element] : json->items())
        if (auto value = decode(element)) values.emplace(key, std::move(*value));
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

Defaults::~Defaults() = default;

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
            auto json = parseSuiteFile(*read.data, &problem);
            if (!json) {
                keepAsideLocked(problem);
                identity_ = identityOnDisk();
                return;
            }
            for (const auto& [key, element] : json->items()) {
                if (auto value = decode(element))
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
    unsaved_ = true;
    if (frozen_) {
        log().error("defaults: {} not saved: the unreadable file is left in place", Public(name_));
        return false;
    }
    Json object = Json::object();
    for (const auto& [key, value] : values_) object[key] = encode(value);
    for (const auto& [key, raw] : undecodable_)
        if (!values_.count(key)) object[key] = raw;
    std::string text = object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    auto status = writeFileAtomically(file_, text);
    if (!status && status.code == ENOENT && makeFolder(file_.parent_path())) status = writeFileAtomically(file_, text);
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
    unsaved_ = false;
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
    std::lock_guard lock(mutex_);
    retryScheduled_ = false;
    if (!unsaved_ || frozen_) return;
    if (clockSeconds(ClockKind::uptime) < nextWriteAt_) {
        armRetryLocked();
        return;
    }
    (void)writeLocked();  // the values held here are the ones not yet saved
}

void Defaults::refreshLocked() {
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

// ---- reading -------------------------------------------------------------------------------------------

std::optional<DefaultsValue> Defaults::lookup(std::string_view key) const {
    auto* self = const_cast<Defaults*>(this);  // a read may pick up another program's change first
    std::lock_guard lock(mutex_);
    if (dirty_) {
        self->refreshLocked();
        if (!pending_.empty()) self->postPendingLocked();
    }
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<DefaultsValue> Defaults::objectForKey(std::string_view key) const { return lookup(key); }

bool Defaults::boolForKey(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return false;
    if (auto b = value->get<bool>()) return *b;
    if (auto i = value->get<std::int64_t>()) return *i != 0;
    if (auto d = value->get<double>()) return *d != 0;
    if (auto s = value->get<std::string>()) {
        if (equalsIgnoringCase(*s, "yes") || equalsIgnoringCase(*s, "true")) return true;
        return integerFromText(*s) != 0;
    }
    return false;
}

std::int64_t Defaults::integerForKey(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return 0;
    if (auto b = value->get<bool>()) return *b ? 1 : 0;
    if (auto i = value->get<std::int64_t>()) return *i;
    if (auto d = value->get<double>()) return integerFromDouble(*d);
    if (auto s = value->get<std::string>()) return integerFromText(*s);
    return 0;
}

double Defaults::doubleForKey(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return 0;
    if (auto b = value->get<bool>()) return *b ? 1 : 0;
    if (auto i = value->get<std::int64_t>()) return static_cast<double>(*i);
    if (auto d = value->get<double>()) return *d;
    if (auto s = value->get<std::string>()) return doubleFromText(*s);
    return 0;
}

std::optional<std::string> Defaults::stringForKey(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::nullopt;
    if (auto s = value->get<std::string>()) return *s;
    if (auto b = value->get<bool>()) return *b ? "1" : "0";
    if (auto i = value->get<std::int64_t>()) return std::to_string(*i);
    if (auto d = value->get<double>()) return dump(jsonNumber(*d));
    return std::nullopt;
}

std::optional<Data> Defaults::dataForKey(std::string_view key) const {
    auto value = lookup(key);
    if (auto d = value ? value->get<Data>() : nullptr) return *d;
    return std::nullopt;
}

std::optional<Date> Defaults::dateForKey(std::string_view key) const {
    auto value = lookup(key);
    if (auto d = value ? value->get<Date>() : nullptr) return *d;
    return std::nullopt;
}

std::optional<Defaults::Array> Defaults::arrayForKey(std::string_view key) const {
    auto value = lookup(key);
    if (auto a = value ? value->get<Array>() : nullptr) return *a;
    return std::nullopt;
}

std::optional<std::vector<std::string>> Defaults::stringArrayForKey(std::string_view key) const {
    auto array = arrayForKey(key);
    if (!array) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& element : *array) {
        auto s = element.get<std::string>();
        if (!s) return std::nullopt;
        out.push_back(*s);
    }
    return out;
}

std::optional<Defaults::Dictionary> Defaults::dictionaryForKey(std::string_view key) const {
    auto value = lookup(key);
    if (auto d = value ? value->get<Dictionary>() : nullptr) return *d;
    return std::nullopt;
}

Defaults::Dictionary Defaults::dictionaryRepresentation() const {
    auto* self = const_cast<Defaults*>(this);
    std::lock_guard lock(mutex_);
    if (dirty_) self->refreshLocked();
    return values_;
}

std::optional<fs::path> Defaults::keptAsideFile() const {
    std::lock_guard lock(mutex_);
    return keptAside_;
}

std::optional<std::string> Defaults::lastProblem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

bool Defaults::readWhole() const {
    std::lock_guard lock(mutex_);
    return whole_;
}

// ---- writing and observing -----------------------------------------------------------------------------

bool Defaults::setObject(std::string_view key, DefaultsValue value) { return change(key, std::move(value)); }

bool Defaults::removeObjectForKey(std::string_view key) { return change(key, std::nullopt); }

bool Defaults::change(std::string_view key, std::optional<DefaultsValue> value) {
    if (value && !nestsWithin(*value, maxNesting)) {
        log().error("defaults: a value for {} not kept: it nests deeper than {} levels", Public(name_), maxNesting);
        return false;
    }
    const bool onMain = hasRuntime() && runtime().isMainThread();
    std::string name(key);
    bool written = true;
    {
        std::lock_guard lock(mutex_);
        // Another program's change that this one has not read yet is kept, not written over.
        refreshLocked();
        if (!value && !values_.count(name) && !undecodable_.count(name)) return true;
        const auto held = value ? values_.find(name) : values_.end();
        const bool same = held != values_.end() && held->second == *value;
        if (value)
            values_.insert_or_assign(name, *value);
        else
            values_.erase(name);
        undecodable_.erase(name);
        // What the file already holds is not written again: a start sets many values to what they were, and
        // each write waits for the disk.
        written = same && !unsaved_ ? true : writeLocked();
        if (!onMain) pending_.insert(name);
        if (!pending_.empty()) postPendingLocked();
    }
    if (onMain) notify(name, value);
    return written;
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
