#include "platform/net/LiveURLSession.h"

#include <algorithm>
#include <cassert>

#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "platform/net/CurlErrorMap.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("transfers");
    return logger;
}

URLResult failure(int code, std::string message) {
    return URLResult{std::nullopt, {}, URLError{code, std::move(message)}};
}

}  // namespace

std::shared_ptr<LiveURLSession> LiveURLSession::make(URLSessionConfiguration configuration,
                                                     std::weak_ptr<URLSessionDelegate> delegate) {
    auto session = std::make_shared<LiveURLSession>(std::move(configuration), std::move(delegate));
    session->restore();
    return session;
}

LiveURLSession::LiveURLSession(URLSessionConfiguration configuration, std::weak_ptr<URLSessionDelegate> delegate)
    : configuration_(std::move(configuration)),
      delegate_(std::move(delegate)),
      loop_(runtime().loop()),
      journal_(configuration_.isBackground() ? TransferJournal::open(configuration_.identifier) : std::nullopt),
      engine_(std::make_unique<CurlEngine>()) {
    assertMainActor();
    // The runtime's loop goes as it ends, while this session may be held on (by a service kept in a static).
    if (runtime().isShuttingDown())
        endTransfers();
    else
        runtimeEnding_ = runtime().whenEnding([this] { endTransfers(); });
}

LiveURLSession::~LiveURLSession() {
    runtimeEnding_.reset();
    // Not ended: the runtime is still there, and so is its loop.
    if (!ended_) endTransfers();
}

void LiveURLSession::endTransfers() {
    if (ended_.exchange(true)) return;
    // Resumed but not started yet: the journal keeps them for the next session.
    if (journal_) writeEntries(takeStarting());
    engine_->stop();
    // Transfers cut off here were announced to the run loop; their ends will never come. A background
    // session's journal still holds them as under way: the next session sends them again.
    for (int cutOff = inFlight_.exchange(0); cutOff > 0; --cutOff) loop_.finishExternal([] {});
}

std::optional<std::filesystem::path> LiveURLSession::journalFolder() const {
    if (!journal_) return std::nullopt;
    return journal_->folder();
}

std::shared_ptr<URLSessionTask> LiveURLSession::makeTask(URLRequest request, Completion completion,
                                                         std::optional<std::filesystem::path> file) {
    assertMainActor();
    auto id = nextId_++;
    auto task = std::make_shared<URLSessionTask>(id, std::move(request), weak_from_this());
    records_[id] = Record{task, std::move(completion), std::move(file)};
    return task;
}

std::shared_ptr<URLSessionTask> LiveURLSession::dataTask(URLRequest request) {
    return makeTask(std::move(request), nullptr, std::nullopt);
}

std::shared_ptr<URLSessionTask> LiveURLSession::dataTask(URLRequest request, Completion completion) {
    return makeTask(std::move(request), std::move(completion), std::nullopt);
}

std::shared_ptr<URLSessionTask> LiveURLSession::uploadTask(URLRequest request, std::filesystem::path file) {
    return makeTask(std::move(request), nullptr, std::move(file));
}

void LiveURLSession::getAllTasks(std::function<void(URLTaskList)> done) {
    if (ended_) return;
    loop_.post([weak = weak_from_this(), done = std::move(done)] {
        URLTaskList tasks;
        if (auto self = weak.lock())
            for (auto& [id, record] : self->records_) tasks.push_back(record.task);
        done(std::move(tasks));
    });
}

CurlEngine::Job LiveURLSession::jobFor(const URLRequest& request, double elapsed) const {
    CurlEngine::Job job;
    job.method = request.httpMethod;
    job.url = request.url.absoluteString();
    job.headers = request.headers;
    job.body = request.httpBody;
    job.idleTimeout = request.timeoutInterval.value_or(configuration_.timeoutIntervalForRequest);
    job.totalTimeout = std::min(configuration_.timeoutIntervalForResource,
                                request.wholeTimeoutInterval.value_or(configuration_.timeoutIntervalForResource)) -
                       elapsed;
    job.anchorCertificates = configuration_.anchorCertificates;
    return job;
}

void LiveURLSession::resumeTask(URLSessionTask& task) {
    assertMainActor();
    auto it = records_.find(task.taskIdentifier());
    if (it == records_.end()) return;
    auto id = it->first;
    Record& record = it->second;
    task.setState(URLSessionTask::State::running);
    if (serveByProtocol(id, task.originalRequest(), record)) return;
    CurlEngine::Job job = jobFor(task.originalRequest(), 0);
    if (record.file) {
        job.file = *record.file;
        job.body.reset();
    }
    if (journal_) {
        // Kept before the transfer starts, so that a stop at any later moment finds the task again.
        TransferRecord entry;
        entry.id = id;
        entry.description = task.taskDescription();
        entry.method = job.method;
        entry.url = job.url;
        entry.headers = TransferJournal::withoutSecrets(job.headers, &entry.authorization);
        entry.timeout = task.originalRequest().timeoutInterval;
        entry.wholeTimeout = task.originalRequest().wholeTimeoutInterval;
        entry.created = clockSeconds(ClockKind::wall);
        std::optional<URLError> bodyError;
        if (record.file) {
            bodyError = journal_->placeBody(id, *record.file);
            entry.hasBody = true;
        } else if (job.body) {
            bodyError = journal_->writeBody(id, *job.body);
            entry.hasBody = true;
        }
        if (bodyError && record.file) return finishLater(id, URLResult{std::nullopt, {}, bodyError});
        if (bodyError) {
            log().error("transfers: task {} of {} not kept across a relaunch: {}", id,
                        Public(configuration_.identifier), bodyError->message);
        } else {
            if (entry.hasBody) {
                job.file = journal_->bodyPath(id);
                job.body.reset();
            }
            if (entry.hasBody && !ended_) {
                // Uploads resumed in one turn (the alerts of a launch) are kept in one write, before any starts.
                if (starting_.empty())
                    loop_.post([weak = weak_from_this()] {
                        if (auto self = weak.lock()) self->startJournaled();
                    });
                starting_.push_back({id, std::move(job), std::move(entry)});
                return;
            }
            writeEntry(entry);
        }
    }
    start(id, std::move(job));
}

std::vector<LiveURLSession::Starting> LiveURLSession::takeStarting() {
    auto starting = std::exchange(starting_, {});
    // A task cancelled meanwhile does not start: its cancel delivers it.
    std::erase_if(starting, [&](const Starting& s) {
        auto it = records_.find(s.id);
        return it == records_.end() || it->second.task->state() != URLSessionTask::State::running;
    });
    for (auto& s : starting) s.entry.description = records_.at(s.id).task->taskDescription();
    return starting;
}

void LiveURLSession::writeEntries(const std::vector<Starting>& starting) {
    if (starting.size() == 1) return writeEntry(starting.front().entry);
    if (starting.empty()) return;
    std::vector<TransferRecord> entries;
    entries.reserve(starting.size());
    for (const auto& s : starting) entries.push_back(s.entry);
    std::lock_guard lock(entriesMutex_);
    if (auto written = journal_->writeBatch(entries); !written) {
        log().error("transfers: {} tasks of {} not kept across a relaunch: {}", entries.size(),
                    Public(configuration_.identifier), written.message);
        return;
    }
    for (auto& entry : entries) entries_[entry.id] = std::move(entry);
}

void LiveURLSession::startJournaled() {
    assertMainActor();
    auto starting = takeStarting();
    if (starting.empty()) return;
    // Written on a worker, so that the main actor never waits for the disk; they start once they are kept.
    loop_.beginExternal();
    runtime().workers().submit([self = shared_from_this(), starting = std::move(starting)]() mutable {
        self->writeEntries(starting);
        auto& loop = self->loop_;
        loop.finishExternal([self = std::move(self), starting = std::move(starting)]() mutable {
            for (auto& s : starting) {
                // A task cancelled meanwhile does not start: its cancel delivered it.
                auto it = self->records_.find(s.id);
                if (it == self->records_.end() || it->second.task->state() != URLSessionTask::State::running) continue;
                self->start(s.id, std::move(s.job));
            }
        });
    });
}

bool LiveURLSession::serveByProtocol(std::uint64_t id, const URLRequest& request, const Record& record) {
    if (configuration_.isBackground()) return false;
    for (const auto& protocol : configuration_.protocolClasses) {
        if (!protocol || !protocol->canHandle(request)) continue;
        Data body = request.httpBody.value_or(Data{});
        if (record.file) {
            auto read = readFile(*record.file);
            if (!read.ok()) {
                finishLater(id, URLResult{std::nullopt, {}, urlErrorForFile(read.status.code)});
                return true;
            }
            body = std::move(*read.data);
        }
        protocol->start(request, body, [weak = weak_from_this(), id](URLResult result) {
            // Posted, not run here: the protocol may answer from its own thread or from inside start().
            if (auto self = weak.lock()) self->finishLater(id, std::move(result));
        });
        return true;
    }
    return false;
}

void LiveURLSession::writeEntry(const TransferRecord& entry) {
    std::lock_guard lock(entriesMutex_);
    if (auto written = journal_->write(entry); !written) {
        log().error("transfers: task {} of {} not kept across a relaunch: {}", entry.id,
                    Public(configuration_.identifier), written.message);
        return;
    }
    entries_[entry.id] = entry;
}

void LiveURLSession::start(std::uint64_t id, CurlEngine::Job job) {
    if (ended_) {
        // A background session's journal has it already: the next session sends it.
        log().notice("transfers: task {} not started, the program is ending", id);
        return;
    }
    auto url = URL::parse(job.url);
    std::string origin = url ? url->scheme() + "://" + url->host() + ":" + std::to_string(url->port().value_or(0))
                             : job.url;
    if (runningPerOrigin_[origin] >= std::max(1, configuration_.httpMaximumConnectionsPerHost)) {
        waiting_[origin].emplace_back(id, std::move(job));
        return;
    }
    launch(id, origin, std::move(job));
}

void LiveURLSession::launch(std::uint64_t id, const std::string& origin, CurlEngine::Job job) {
    records_[id].inEngine = true;
    launched_[id] = origin;
    ++runningPerOrigin_[origin];
    ++inFlight_;
    loop_.beginExternal();
    // The engine is stopped before the session or the run loop goes, so both outlive the callback.
    engine_->start(id, std::move(job), [this, id](URLResult result) { engineDone(id, std::move(result)); });
}

void LiveURLSession::releaseSlot(std::uint64_t id) {
    auto it = launched_.find(id);
    if (it == launched_.end()) return;
    const std::string origin = std::move(it->second);
    launched_.erase(it);
    int& running = runningPerOrigin_[origin];
    --running;
    auto queue = waiting_.find(origin);
    while (!ended_ && queue != waiting_.end() && !queue->second.empty() &&
           running < std::max(1, configuration_.httpMaximumConnectionsPerHost)) {
        auto [next, job] = std::move(queue->second.front());
        queue->second.pop_front();
        // A task cancelled while it waited was delivered by its cancel.
        auto record = records_.find(next);
        if (record == records_.end() || record->second.task->state() != URLSessionTask::State::running) continue;
        launch(next, origin, std::move(job));
    }
    if (queue != waiting_.end() && queue->second.empty()) waiting_.erase(queue);
    if (running == 0) runningPerOrigin_.erase(origin);
}

void LiveURLSession::engineDone(std::uint64_t id, URLResult result) {
    assert(engine_->onEngineThread());
    if (journal_) {
        // Written before the completion is posted: a stop before it is delivered finds it here.
        std::lock_guard lock(entriesMutex_);
        auto it = entries_.find(id);
        if (it != entries_.end()) {
            it->second.state = TransferRecord::State::completed;
            it->second.outcome = result;
            if (auto written = journal_->writeOutcome(it->second); !written)
                log().error("transfers: outcome of task {} not kept: {}", id, written.message);
        }
    }
    --inFlight_;
    loop_.finishExternal([weak = weak_from_this(), id, result = std::move(result)]() mutable {
        if (auto self = weak.lock()) {
            self->releaseSlot(id);
            self->deliver(id, std::move(result));
        }
    });
}

void LiveURLSession::finishLater(std::uint64_t id, URLResult result) {
    if (ended_) return;
    loop_.post([weak = weak_from_this(), id, result = std::move(result)]() mutable {
        if (auto self = weak.lock()) self->deliver(id, std::move(result));
    });
}

void LiveURLSession::deliver(std::uint64_t id, URLResult result) {
    assertMainActor();
    auto it = records_.find(id);
    if (it == records_.end()) return;  // delivered before
    auto self = shared_from_this();
    auto task = it->second.task;
    auto completion = std::move(it->second.completion);
    records_.erase(it);
    auto delegate = delegate_.lock();
    if (journal_) {
        if (!completion && !delegate) {
            // Nobody to tell in this run: the outcome stays in the journal for the next session.
            task->complete(std::move(result));
            return;
        }
        // Forgotten first, so that a stop during the callback does not deliver it twice.
        std::lock_guard lock(entriesMutex_);
        entries_.erase(id);
        journal_->remove(id);
    }
    task->complete(std::move(result));
    if (completion)
        completion(task->result());
    else if (delegate)
        delegate->urlSessionTaskDidComplete(*this, *task, task->error());
}

void LiveURLSession::cancelTask(URLSessionTask& task) {
    assertMainActor();
    auto it = records_.find(task.taskIdentifier());
    if (it == records_.end()) return;
    auto id = it->first;
    bool wasSuspended = task.state() == URLSessionTask::State::suspended;
    task.setState(URLSessionTask::State::canceling);
    if (journal_ && !wasSuspended) {
        std::lock_guard lock(entriesMutex_);
        auto e = entries_.find(id);
        if (e != entries_.end() && e->second.state == TransferRecord::State::running) {
            e->second.state = TransferRecord::State::canceling;
            if (auto written = journal_->write(e->second); !written)
                log().error("transfers: cancel of task {} not kept: {}", id, written.message);
        }
    }
    if (it->second.inEngine)
        engine_->cancel(id);
    else
        finishLater(id, failure(URLError::cancelled, "cancelled"));
}

void LiveURLSession::taskDescriptionChanged(URLSessionTask& task) {
    if (!journal_) return;
    std::lock_guard lock(entriesMutex_);
    auto e = entries_.find(task.taskIdentifier());
    if (e == entries_.end() || e->second.description == task.taskDescription()) return;
    e->second.description = task.taskDescription();
    if (auto written = journal_->write(e->second); !written)
        log().error("transfers: description of task {} not kept: {}", e->first, written.message);
}

void LiveURLSession::restore() {
    if (!journal_) return;
    auto loaded = journal_->load();
    nextId_ = loaded.highestId + 1;
    for (auto& entry : loaded.records) {
        auto id = entry.id;
        URLRequest request(*URL::parse(entry.url));
        request.httpMethod = entry.method;
        request.headers = entry.headers;
        request.timeoutInterval = entry.timeout;
        request.wholeTimeoutInterval = entry.wholeTimeout;
        auto task = std::make_shared<URLSessionTask>(id, request, weak_from_this(), URLSessionTask::State::running);
        task->setTaskDescription(entry.description);
        std::optional<std::filesystem::path> file;
        if (entry.hasBody) file = journal_->bodyPath(id);
        records_[id] = Record{task, nullptr, file};
        auto state = entry.state;
        auto outcome = entry.outcome;
        {
            std::lock_guard lock(entriesMutex_);
            entries_[id] = std::move(entry);
        }
        if (state == TransferRecord::State::completed) {
            task->setState(URLSessionTask::State::completed);
            finishLater(id, std::move(outcome));
        } else if (state == TransferRecord::State::canceling) {
            task->setState(URLSessionTask::State::canceling);
            finishLater(id, failure(URLError::cancelled, "cancelled"));
        } else {
            restart(id);
        }
    }
}

void LiveURLSession::restart(std::uint64_t id) {
    TransferRecord entry;
    {
        std::lock_guard lock(entriesMutex_);
        entry = entries_.at(id);
    }
    Record& record = records_.at(id);
    double elapsed = clockSeconds(ClockKind::wall) - entry.created;
    if (elapsed >= std::min(configuration_.timeoutIntervalForResource,
                            entry.wholeTimeout.value_or(configuration_.timeoutIntervalForResource)))
        return finishLater(id, failure(URLError::timedOut, "timed out before it could start again"));
    CurlEngine::Job job = jobFor(record.task->originalRequest(), std::max(0.0, elapsed));
    if (entry.hasBody) job.file = journal_->bodyPath(id);
    if (entry.authorization == TransferRecord::Authorization::other)
        return finishLater(id, failure(URLError::userAuthenticationRequired, "credentials were not kept"));
    if (entry.authorization == TransferRecord::Authorization::bearer) {
        const auto& provider = URLSession::tokenProvider();
        if (!provider) {
            // Started once the account has said where tokens come from.
            record.waitingForToken = true;
            if (!providerObserver_)
                providerObserver_ = URLSession::observeTokenProvider([weak = weak_from_this()] {
                    if (auto self = weak.lock()) self->restartWaiting();
                });
            return;
        }
        auto token = provider();
        if (!token) return finishLater(id, failure(URLError::userAuthenticationRequired, "no account to send it for"));
        job.headers.set("Authorization", "Bearer " + *token);
        secureWipe(*token);
    }
    start(id, std::move(job));
}

void LiveURLSession::restartWaiting() {
    if (!URLSession::tokenProvider()) return;
    std::vector<std::uint64_t> waiting;
    for (auto& [id, record] : records_)
        if (record.waitingForToken && record.task->state() == URLSessionTask::State::running) waiting.push_back(id);
    for (auto id : waiting) {
        records_.at(id).waitingForToken = false;
        restart(id);
    }
}

}  // namespace platform
