#pragma once
// The live URL session on libcurl. Transfers run on the session's engine thread; completions come back to
// the main actor through its run loop. At most the configuration's number of transfers to one origin run at
// once, so that a burst of tasks holds a bounded number of connections and body files open. A background
// session keeps a journal of its tasks (TransferJournal), so that the next session with the same identifier,
// in this run or the next, carries them on. Its uploads start once journaled: those resumed in one turn after
// one journal write for them all, made on a worker.
//
// The session's transfers stop when the runtime it was made under ends: answers that come later are dropped,
// and a background session's journal keeps its tasks for the next session of its identifier. The session
// may be destroyed after that runtime, but not used.
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/CurlEngine.h"
#include "platform/net/TransferJournal.h"
#include "platform/net/URLSession.h"

namespace platform {

class LiveURLSession final : public URLSession,
                             public URLSessionTaskHost,
                             public std::enable_shared_from_this<LiveURLSession> {
public:
    /// The delegate is held weakly. A background session finds the tasks of its identifier again here:
    /// outcomes that came before the last stop are delivered on a later turn, transfers under way start again.
    static std::shared_ptr<LiveURLSession> make(URLSessionConfiguration configuration,
                                                std::weak_ptr<URLSessionDelegate> delegate = {});
    ~LiveURLSession() override;

    const URLSessionConfiguration& configuration() const override { return configuration_; }
    std::shared_ptr<URLSessionTask> dataTask(URLRequest request) override;
    std::shared_ptr<URLSessionTask> dataTask(URLRequest request, Completion completion) override;
    std::shared_ptr<URLSessionTask> uploadTask(URLRequest request, std::filesystem::path file) override;
    void getAllTasks(std::function<void(URLTaskList)> done) override;

    void resumeTask(URLSessionTask& task) override;
    void cancelTask(URLSessionTask& task) override;
    void taskDescriptionChanged(URLSessionTask& task) override;

    /// The folder of the session's journal; none for an ephemeral session or one without a journal.
    std::optional<std::filesystem::path> journalFolder() const;

    LiveURLSession(URLSessionConfiguration configuration, std::weak_ptr<URLSessionDelegate> delegate);

private:
    struct Record {
        std::shared_ptr<URLSessionTask> task;
        Completion completion;
        std::optional<std::filesystem::path> file;  // the caller's file of an upload
        bool inEngine = false;
        bool waitingForToken = false;
    };
    /// A task resumed with its body in the journal, whose entry is written with the others of its turn.
    struct Starting {
        std::uint64_t id;
        CurlEngine::Job job;
        TransferRecord entry;
    };

    std::shared_ptr<URLSessionTask> makeTask(URLRequest request, Completion completion,
                                             std::optional<std::filesystem::path> file);
    /// Hands the task to the first of the configuration's protocols that takes it; false when none does.
    bool serveByProtocol(std::uint64_t id, const URLRequest& request, const Record& record);
    void restore();
    void restart(std::uint64_t id);
    void restartWaiting();
    CurlEngine::Job jobFor(const URLRequest& request, double elapsed) const;
    /// Hands the transfer to the engine, or queues it behind those of its origin that run.
    void start(std::uint64_t id, CurlEngine::Job job);
    void launch(std::uint64_t id, const std::string& origin, CurlEngine::Job job);
    /// The engine is done with the transfer: the next one waiting for its origin starts. Main actor.
    void releaseSlot(std::uint64_t id);
    void engineDone(std::uint64_t id, URLResult result);  // engine thread
    void finishLater(std::uint64_t id, URLResult result);
    void deliver(std::uint64_t id, URLResult result);
    void writeEntry(const TransferRecord& record);
    /// The tasks resumed this turn that are still to start, their entries as they are now.
    std::vector<Starting> takeStarting();
    /// Writes the entries of tasks starting together, in one write when there are several.
    void writeEntries(const std::vector<Starting>& starting);
    /// Journals the tasks resumed this turn together on a worker, then starts them. Main actor.
    void startJournaled();
    /// Stops the engine and settles the transfers it cut off with the run loop. Main actor, once.
    void endTransfers();

    URLSessionConfiguration configuration_;
    std::weak_ptr<URLSessionDelegate> delegate_;
    RunLoop& loop_;
    std::optional<TransferJournal> journal_;
    std::map<std::uint64_t, Record> records_;  // main actor only
    std::vector<Starting> starting_;           // main actor only
    // Main actor only: the origin of each transfer in the engine, how many run per origin, and those waiting.
    std::map<std::uint64_t, std::string> launched_;
    std::map<std::string, int> runningPerOrigin_;
    std::map<std::string, std::deque<std::pair<std::uint64_t, CurlEngine::Job>>> waiting_;
    std::uint64_t nextId_ = 1;
    std::shared_ptr<void> providerObserver_;

    std::mutex entriesMutex_;                          // guards entries_; held while an entry is written
    std::map<std::uint64_t, TransferRecord> entries_;  // the journaled tasks
    std::atomic<int> inFlight_{0};                     // engine jobs announced to the run loop
    std::atomic<bool> ended_{false};                   // transfers stopped: loop_ is no longer touched
    ObserverToken runtimeEnding_;                      // ends the transfers as the runtime ends
    std::unique_ptr<CurlEngine> engine_;               // last member: stopped first
};

}  // namespace platform
