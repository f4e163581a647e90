#pragma once
// The journal of one background session: a file per task ("task-<id>.json") and the task's body
// ("task-<id>.body") in Application Support/Vestagon/transfers/<identifier>/. It holds what it takes to
// start a task again, or to deliver an outcome that came just before the program stopped. Secret header
// fields (the bearer token above all) are never written: the entry only says that a bearer token goes with it.
//
// Tasks with a body that start together are written in one file ("batch-<highest id>.json"), so that a
// burst of uploads costs one write. A task's own file, written as it completes or is cancelled, stands over
// its batch's entry; a batched task's body marks it under way: removing the task removes the body first, and
// the batch file goes with its last task.
//
// Not thread-safe: its owner makes one call at a time.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/net/URLRequest.h"

namespace platform {

struct TransferRecord {
    enum class State { running, canceling, completed };
    enum class Authorization { none, bearer, other };

    std::uint64_t id = 0;
    std::optional<std::string> description;
    std::string method = "GET";
    std::string url;
    HTTPHeaders headers;  // without secret fields
    Authorization authorization = Authorization::none;
    std::optional<double> timeout;
    std::optional<double> wholeTimeout;  // the request's own whole limit
    bool hasBody = false;                // the body is the file "task-<id>.body"
    double created = 0;                  // wall clock, seconds since 2001
    State state = State::running;
    URLResult outcome;  // when completed
};

class TransferJournal {
public:
    /// Opens the journal folder of a session, making it when missing, and takes the folder's lock so that
    /// no other session (in this process or another) carries the same tasks. None when the identifier is
    /// not a plain name, the folder cannot be made, or another session holds it; the reason is logged.
    static std::optional<TransferJournal> open(const std::string& identifier);

    TransferJournal(TransferJournal&& other) noexcept;
    TransferJournal& operator=(TransferJournal&&) = delete;
    ~TransferJournal();

    const std::filesystem::path& folder() const { return folder_; }

    struct Loaded {
        std::vector<TransferRecord> records;  // in id order
        std::uint64_t highestId = 0;          // also of entries that were dropped
    };
    /// Reads every entry. A damaged entry (a damaged batch: all of its entries) is dropped, kept aside as
    /// "<name>.damaged" and logged; bodies that no entry names are removed.
    Loaded load();

    FileStatus write(const TransferRecord& record) const;
    /// Writes a completed task's entry without waiting for the disk: lost with the machine, its task is sent
    /// again at the next start; a flush for each transfer would hold them all to the disk's pace.
    FileStatus writeOutcome(const TransferRecord& record) const;
    /// Writes the entries of tasks that start together in one file. Each has its body in place already.
    FileStatus writeBatch(const std::vector<TransferRecord>& records);
    /// Removes the entry and its body.
    void remove(std::uint64_t id);

    std::filesystem::path bodyPath(std::uint64_t id) const;
    /// Makes the body of task `id` from the caller's file: a hard link when possible, else a copy.
    /// The URL error of an unreadable source, or of a failed write, when it fails.
    std::optional<URLError> placeBody(std::uint64_t id, const std::filesystem::path& source) const;
    std::optional<URLError> writeBody(std::uint64_t id, const Data& bytes) const;

    /// Splits the secret fields off: the headers that may be written, and what authorization went with them.
    static HTTPHeaders withoutSecrets(const HTTPHeaders& headers, TransferRecord::Authorization* authorization);

private:
    TransferJournal(std::filesystem::path folder, int lockFd) : folder_(std::move(folder)), lockFd_(lockFd) {}
    std::optional<TransferRecord> read(std::uint64_t id, std::string* problem) const;
    /// The entries of batch `batch` whose bodies are still there; the others, by id, go to `delivered`.
    std::optional<std::vector<TransferRecord>> readBatch(std::uint64_t batch, std::string* problem,
                                                         std::map<std::uint64_t, Json>* delivered) const;
    /// Task `id`'s own entry is the upload that `batched`, an entry of a batch, describes.
    bool sameUpload(std::uint64_t id, const Json& batched) const;
    void keepAside(const std::string& name, const std::string& problem) const;
    void forgetBatched(std::uint64_t id);

    std::filesystem::path folder_;
    int lockFd_ = -1;
    std::map<std::uint64_t, std::uint64_t> batchOf_;     // batched task -> its batch
    std::map<std::uint64_t, std::size_t> tasksInBatch_;  // batch -> its tasks not yet removed
};

}  // namespace platform
