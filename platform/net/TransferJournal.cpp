#include "platform/net/TransferJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "platform/foundation/ErrnoText.h"
#include "platform/foundation/FileWrites.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "platform/net/CurlErrorMap.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("transfers");
    return logger;
}

constexpr int kVersion = 1;

bool isPlainIdentifier(const std::string& s) {
    if (s.empty() || s == "." || s == ".." || s.size() > 200) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

bool isSecretField(std::string_view name) {
    return equalsIgnoringCase(name, "Authorization") || equalsIgnoringCase(name, "Proxy-Authorization") ||
           equalsIgnoringCase(name, "Cookie");
}

/// The id of "task-<id>.json" / "task-<id>.body" written the way this journal writes it.
// Task numbers go no higher: the next one is always there, and a planted "task-18446744073709551615.json"
// cannot make the numbering start again at 0 (it is no entry of the journal).
constexpr std::uint64_t kLastTaskId = std::uint64_t{1} << 53;

std::optional<std::uint64_t> idOfName(const std::string& name, std::string_view suffix,
                                      std::string_view prefix = "task-") {
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0) return std::nullopt;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return std::nullopt;
    std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    std::uint64_t id = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (ec != std::errc() || end != digits.data() + digits.size() || id == 0 || id > kLastTaskId) return std::nullopt;
    return id;
}

std::string entryName(std::uint64_t id) { return "task-" + std::to_string(id) + ".json"; }
std::string bodyName(std::uint64_t id) { return "task-" + std::to_string(id) + ".body"; }
std::string batchName(std::uint64_t highest) { return "batch-" + std::to_string(highest) + ".json"; }

Json headersJson(const HTTPHeaders& headers) {
    Json list = Json::array();
    for (const auto& [n, v] : headers.fields()) list.push_back(Json::array({n, v}));
    return list;
}

std::optional<HTTPHeaders> readHeaders(const Json& list) {
    if (!list.is_array()) return std::nullopt;
    HTTPHeaders headers;
    for (const auto& field : list) {
        if (!field.is_array() || field.size() != 2 || !field[0].is_string() || !field[1].is_string())
            return std::nullopt;
        const auto& name = field[0].get_ref<const std::string&>();
        const auto& value = field[1].get_ref<const std::string&>();
        if (name.empty() || name.find_first_of(":\r\n \t") != std::string::npos ||
            value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return std::nullopt;
        headers.add(name, value);
    }
    return headers;
}

std::string_view stateName(TransferRecord::State s) {
    switch (s) {
        case TransferRecord::State::running: return "running";
        case TransferRecord::State::canceling: return "canceling";
        case TransferRecord::State::completed: return "completed";
    }
    return "running";
}

std::string_view authorizationName(TransferRecord::Authorization a) {
    switch (a) {
        case TransferRecord::Authorization::none: return "none";
        case TransferRecord::Authorization::bearer: return "bearer";
        case TransferRecord::Authorization::other: return "other";
    }
    return "none";
}

bool isRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

/// What is wrong with a journal entry, in a few words; none when the part read is sound.
using EntryProblem = std::optional<std::string_view>;

/// The request of an entry: its method, URL, header fields (without secret ones) and authorization.
EntryProblem readRequest(const Json& j, TransferRecord& r) {
    auto method = readString(j, "method");
    if (!method || method->empty() || method->find_first_of(" \t\r\n:/") != std::string::npos) return "bad method";
    r.method = *method;
    auto url = readString(j, "url");
    auto parsed = url ? URL::parse(*url) : std::nullopt;
    if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return "bad url";
    r.url = parsed->absoluteString();
    const Json* headers = findMember(j, "headers");
    auto h = headers ? readHeaders(*headers) : std::optional<HTTPHeaders>(HTTPHeaders());
    if (!h) return "bad headers";
    TransferRecord::Authorization ignored;
    r.headers = TransferJournal::withoutSecrets(*h, &ignored);
    std::string auth = readString(j, "authorization").valueOr("none");
    if (auth == "bearer")
        r.authorization = TransferRecord::Authorization::bearer;
    else if (auth == "other")
        r.authorization = TransferRecord::Authorization::other;
    else if (auth != "none")
        return "bad authorization";
    return std::nullopt;
}

/// The time limits of an entry, each absent or a finite number of seconds above zero.
EntryProblem readLimits(const Json& j, TransferRecord& r) {
    auto timeout = readDouble(j, "timeout");
    if (timeout.wrongType() || (timeout && !(std::isfinite(*timeout) && *timeout > 0))) return "bad timeout";
    r.timeout = timeout.value;
    auto whole = readDouble(j, "wholeTimeout");
    if (whole.wrongType() || (whole && !(std::isfinite(*whole) && *whole > 0))) return "bad whole timeout";
    r.wholeTimeout = whole.value;
    return std::nullopt;
}

/// The outcome of a completed task: the answer's head, its body and the error, at least one of head or error.
EntryProblem readOutcome(const Json& outcome, URLResult& o) {
    auto status = readInt(outcome, "status");
    if (!status || *status < 0 || *status > 999) return "bad status";
    if (*status > 0) {
        auto answerURL = URL::parse(readString(outcome, "url").valueOr(""));
        const Json* answerHeaders = findMember(outcome, "headers");
        auto ah = answerHeaders ? readHeaders(*answerHeaders) : std::nullopt;
        if (!answerURL || !ah) return "bad answer";
        o.response = HTTPURLResponse{*answerURL, static_cast<int>(*status), *ah};
    }
    auto data = base64Decode(readString(outcome, "data").valueOr(""));
    if (!data) return "bad answer body";
    o.data = std::move(*data);
    auto error = readObject(outcome, "error");
    if (error.wrongType()) return "bad error";
    if (error) {
        auto code = readInt(*error, "code");
        if (!code || *code < -100000 || *code > 100000) return "bad error code";
        o.error = URLError{static_cast<int>(*code), readString(*error, "message").valueOr("")};
    }
    if (!o.response && !o.error) return "outcome without answer or error";
    return std::nullopt;
}

/// The state of an entry, with the outcome when it is completed.
EntryProblem readState(const Json& j, TransferRecord& r) {
    std::string state = readString(j, "state").valueOr("");
    if (state == "running")
        r.state = TransferRecord::State::running;
    else if (state == "canceling")
        r.state = TransferRecord::State::canceling;
    else if (state == "completed")
        r.state = TransferRecord::State::completed;
    else
        return "bad state";
    if (r.state != TransferRecord::State::completed) return std::nullopt;
    auto outcome = readObject(j, "outcome");
    if (!outcome) return "no outcome";
    return readOutcome(*outcome, r.outcome);
}

Json entryJson(const TransferRecord& r) {
    JsonWriter w;
    w.add("version", kVersion).add("id", r.id);
    if (r.description) w.add("description", *r.description);
    w.add("method", r.method).add("url", r.url).add("headers", headersJson(r.headers));
    w.add("authorization", authorizationName(r.authorization));
    if (r.timeout) w.add("timeout", *r.timeout);
    if (r.wholeTimeout) w.add("wholeTimeout", *r.wholeTimeout);
    if (r.hasBody) w.add("body", bodyName(r.id));
    w.add("created", r.created).add("state", stateName(r.state));
    if (r.state == TransferRecord::State::completed) {
        JsonWriter o;
        o.add("status", r.outcome.statusCode());
        if (r.outcome.response) {
            o.add("url", r.outcome.response->url.absoluteString());
            o.add("headers", headersJson(r.outcome.response->headers));
        }
        o.add("data", base64Encode(r.outcome.data));
        if (r.outcome.error)
            o.add("error",
                  JsonWriter().add("code", r.outcome.error->code).add("message", r.outcome.error->message).json());
        w.add("outcome", std::move(o).json());
    }
    return std::move(w).json();
}

/// The entry of task `id`, whose body would be at `body`; none with the problem said when it does not read.
std::optional<TransferRecord> readEntry(const Json& j, std::uint64_t id, const fs::path& body, std::string* problem) {
    auto fail = [&](std::string_view why) -> std::optional<TransferRecord> {
        *problem = why;
        return std::nullopt;
    };
    if (!j.is_object()) return fail("not a JSON object");
    if (readInt(j, "version").valueOr(0) != kVersion) return fail("unknown version");
    if (readUInt64(j, "id").valueOr(0) != id) return fail("id differs from its name");

    TransferRecord r;
    r.id = id;
    auto description = readString(j, "description");
    if (description.wrongType()) return fail("bad description");
    r.description = description.value;
    if (auto bad = readRequest(j, r)) return fail(*bad);
    if (auto bad = readLimits(j, r)) return fail(*bad);
    auto bodyEntry = readString(j, "body");
    if (bodyEntry.wrongType()) return fail("bad body");
    if (bodyEntry) {
        // Only the body this journal wrote for this task, a plain name in its own folder.
        if (*bodyEntry != body.filename().string()) return fail("body names another file");
        if (!isRegularFile(body)) return fail("body missing");
        r.hasBody = true;
    }
    auto created = readDouble(j, "created");
    if (!created || !std::isfinite(*created)) return fail("bad creation time");
    r.created = *created;
    if (auto bad = readState(j, r)) return fail(*bad);
    return r;
}

}  // namespace

std::optional<TransferJournal> TransferJournal::open(const std::string& identifier) {
    if (!isPlainIdentifier(identifier)) {
        log().error("transfers: session identifier {} is not a plain name, its tasks are not kept", identifier);
        return std::nullopt;
    }
    fs::path folder = applicationSupportFolder() / "transfers" / identifier;
    if (auto made = makeFolder(folder); !made) {
        log().error("transfers: journal folder not made, tasks of {} are not kept: {}", Public(identifier),
                    made.message);
        return std::nullopt;
    }
    int fd = ::open((folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int error = errno;
        // A read-only or full data folder, or a link in the lock's place: what failed is said, not guessed.
        log().error("transfers: the lock of {} could not be opened ({}), this session keeps no tasks",
                    Public(identifier), Public(errnoText(error)));
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            log().error("transfers: another session holds the tasks of {}, this one keeps none", Public(identifier));
        else
            log().error("transfers: the lock of {} could not be taken ({}), this session keeps no tasks",
                        Public(identifier), Public(errnoText(error)));
        return std::nullopt;
    }
    return TransferJournal(std::move(folder), fd);
}

TransferJournal::TransferJournal(TransferJournal&& other) noexcept
    : folder_(std::move(other.folder_)), lockFd_(std::exchange(other.lockFd_, -1)) {}

TransferJournal::~TransferJournal() {
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

fs::path TransferJournal::bodyPath(std::uint64_t id) const { return folder_ / bodyName(id); }

HTTPHeaders TransferJournal::withoutSecrets(const HTTPHeaders& headers, TransferRecord::Authorization* authorization) {
    HTTPHeaders kept;
    TransferRecord::Authorization auth = TransferRecord::Authorization::none;
    for (const auto& [name, value] : headers.fields()) {
        if (!isSecretField(name)) {
            kept.add(name, value);
            continue;
        }
        if (equalsIgnoringCase(name, "Authorization"))
            auth = value.size() > 7 && equalsIgnoringCase(std::string_view(value).substr(0, 7), "Bearer ")
                       ? TransferRecord::Authorization::bearer
                       : TransferRecord::Authorization::other;
    }
    if (authorization) *authorization = auth;
    return kept;
}

FileStatus TransferJournal::write(const TransferRecord& r) const {
    return writeFileAtomically(folder_ / entryName(r.id), dump(entryJson(r)));
}

FileStatus TransferJournal::writeOutcome(const TransferRecord& r) const {
    const std::string text = dump(entryJson(r));
    return replaceFile(folder_ / entryName(r.id),
                       std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

FileStatus TransferJournal::writeBatch(const std::vector<TransferRecord>& records) {
    Json tasks = Json::array();
    std::uint64_t highest = 0;
    for (const auto& r : records) {
        tasks.push_back(entryJson(r));
        highest = std::max(highest, r.id);
    }
    auto written = writeFileAtomically(
        folder_ / batchName(highest),
        dump(JsonWriter().add("version", kVersion).add("tasks", std::move(tasks)).json()));
    if (!written) return written;
    for (const auto& r : records) {
        forgetBatched(r.id);  // a task is in one batch at most
        batchOf_[r.id] = highest;
        ++tasksInBatch_[highest];
    }
    return written;
}

void TransferJournal::remove(std::uint64_t id) {
    std::error_code ec;
    if (!batchOf_.count(id)) {
        fs::remove(folder_ / entryName(id), ec);
        fs::remove(bodyPath(id), ec);
        return;
    }
    // The body says a batched task is under way: once it is gone, its batch's entry no longer counts.
    fs::remove(bodyPath(id), ec);
    fs::remove(folder_ / entryName(id), ec);
    forgetBatched(id);
}

void TransferJournal::forgetBatched(std::uint64_t id) {
    auto it = batchOf_.find(id);
    if (it == batchOf_.end()) return;
    const auto batch = it->second;
    batchOf_.erase(it);
    if (--tasksInBatch_[batch] > 0) return;
    tasksInBatch_.erase(batch);
    std::error_code ec;
    fs::remove(folder_ / batchName(batch), ec);
}

std::optional<URLError> TransferJournal::placeBody(std::uint64_t id, const fs::path& source) const {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return urlErrorForFile(errno);
    if (S_ISDIR(st.st_mode)) return urlErrorForFile(EISDIR);
    fs::path target = bodyPath(id);
    std::error_code ec;
    fs::remove(target, ec);
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return std::nullopt;
    // Another file system, or links not allowed: keep a copy instead.
    auto bytes = readFile(source);
    if (!bytes.ok()) return urlErrorForFile(bytes.status.code);
    return writeBody(id, *bytes.data);
}

std::optional<URLError> TransferJournal::writeBody(std::uint64_t id, const Data& bytes) const {
    auto written = writeFileAtomically(bodyPath(id), bytes);
    if (written) return std::nullopt;
    return URLError{URLError::cannotOpenFile, written.message};
}

std::optional<TransferRecord> TransferJournal::read(std::uint64_t id, std::string* problem) const {
    auto bytes = readFile(folder_ / entryName(id), maxRecordFileBytes);
    if (!bytes.ok()) {
        *problem = "unreadable";
        return std::nullopt;
    }
    auto json = parseJson(stringFrom(*bytes.data));
    if (!json) {
        *problem = "not a JSON object";
        return std::nullopt;
    }
    return readEntry(*json, id, bodyPath(id), problem);
}

bool TransferJournal::sameUpload(std::uint64_t id, const Json& batched) const {
    auto bytes = readFile(folder_ / entryName(id), maxRecordFileBytes);
    if (!bytes.ok()) return false;
    auto own = parseJson(stringFrom(*bytes.data));
    if (!own || !own->is_object()) return false;
    // The same request made at the same moment, with its body: what the batch wrote, written again alone.
    for (std::string_view key : {"id", "method", "url", "created", "body"}) {
        const Json* mine = findMember(*own, key);
        const Json* theirs = findMember(batched, key);
        if (!mine || !theirs || *mine != *theirs) return false;
    }
    return true;
}

std::optional<std::vector<TransferRecord>> TransferJournal::readBatch(std::uint64_t batch, std::string* problem,
                                                                      std::map<std::uint64_t, Json>* delivered) const {
    auto fail = [&](std::string_view why) -> std::optional<std::vector<TransferRecord>> {
        *problem = why;
        return std::nullopt;
    };
    auto bytes = readFile(folder_ / batchName(batch), maxRecordFileBytes);
    if (!bytes.ok()) return fail("unreadable");
    auto json = parseJson(stringFrom(*bytes.data));
    if (!json || !json->is_object()) return fail("not a JSON object");
    if (readInt(*json, "version").valueOr(0) != kVersion) return fail("unknown version");
    const Json* tasks = findMember(*json, "tasks");
    if (!tasks || !tasks->is_array()) return fail("no tasks");
    std::vector<TransferRecord> records;
    std::map<std::uint64_t, const Json*> gone;
    std::set<std::uint64_t> seen;
    for (const auto& task : *tasks) {
        // The batch is named after its highest task.
        auto id = task.is_object() ? readUInt64(task, "id").valueOr(0) : 0;
        if (id == 0 || id > batch || !seen.insert(id).second) return fail("bad task id");
        if (!isRegularFile(bodyPath(id))) {
            gone[id] = &task;
            continue;
        }
        auto record = readEntry(task, id, bodyPath(id), problem);
        if (!record) return std::nullopt;
        if (!record->hasBody) return fail("task without a body");
        records.push_back(std::move(*record));
    }
    for (const auto& [id, task] : gone) (*delivered)[id] = *task;
    return records;
}

void TransferJournal::keepAside(const std::string& name, const std::string& problem) const {
    auto moved = moveFile(folder_ / name, folder_ / (name + ".damaged"));
    log().error("transfers: journal entry {} dropped ({}), {}; the other tasks go on", Public(name), Public(problem),
                Public(moved ? "kept aside" : "left in place, not kept aside"));
}

TransferJournal::Loaded TransferJournal::load() {
    Loaded loaded;
    std::vector<std::uint64_t> entries, batches;
    std::vector<std::pair<std::uint64_t, fs::path>> bodies;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (auto id = idOfName(name, ".json")) {
            entries.push_back(*id);
            loaded.highestId = std::max(loaded.highestId, *id);
        } else if (auto bid = idOfName(name, ".body")) {
            bodies.emplace_back(*bid, it->path());
            loaded.highestId = std::max(loaded.highestId, *bid);
        } else if (auto batch = idOfName(name, ".json", "batch-")) {
            batches.push_back(*batch);
            loaded.highestId = std::max(loaded.highestId, *batch);
        } else if (name.size() > 14 && name.compare(name.size() - 8, 8, ".damaged") == 0) {
            const auto kept = name.substr(0, name.size() - 8);
            if (auto did = idOfName(kept, ".json")) loaded.highestId = std::max(loaded.highestId, *did);
            if (auto did = idOfName(kept, ".json", "batch-")) loaded.highestId = std::max(loaded.highestId, *did);
        }
    }
    std::sort(entries.begin(), entries.end());
    std::sort(batches.begin(), batches.end());

    batchOf_.clear();
    tasksInBatch_.clear();
    std::map<std::uint64_t, TransferRecord> found;
    std::map<std::uint64_t, Json> delivered;  // batched tasks whose bodies are gone, with their batch's entry
    for (auto batch : batches) {
        std::string problem;
        auto records = readBatch(batch, &problem, &delivered);
        if (!records) {
            keepAside(batchName(batch), problem);
            continue;
        }
        if (records->empty()) fs::remove(folder_ / batchName(batch), ec);
        for (auto& record : *records) {
            forgetBatched(record.id);  // named by an earlier batch too: the later one stands
            batchOf_[record.id] = batch;
            ++tasksInBatch_[batch];
            auto id = record.id;
            found[id] = std::move(record);
        }
    }
    for (auto id : entries) {
        // What a removal of a batched task left when the program stopped halfway through it: only the entry of
        // that very upload goes unread. A batch naming a task it never held leaves the task's own entry alone.
        if (auto gone = delivered.find(id);
            gone != delivered.end() && !found.count(id) && sameUpload(id, gone->second)) {
            fs::remove(folder_ / entryName(id), ec);
            continue;
        }
        std::string problem;
        auto record = read(id, &problem);
        if (!record) {
            keepAside(entryName(id), problem);
            continue;  // a batch's entry of the task, if any, stands
        }
        found[id] = std::move(*record);
    }
    for (const auto& [id, path] : bodies) {
        auto it = found.find(id);
        if (it == found.end() || !it->second.hasBody) fs::remove(path, ec);
    }
    for (auto& [id, record] : found) loaded.records.push_back(std::move(record));
    return loaded;
}

}  // namespace platform
