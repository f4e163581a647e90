#include "tests/support/FakeURLSession.h"

#include <fstream>
#include <iterator>

#include "platform/net/TransferJournal.h"
#include "platform/runtime/Runtime.h"

namespace testsupport {

using platform::URLResult;
using platform::URLSessionTask;

namespace {

URLResult errorResult(int code) { return URLResult{std::nullopt, {}, platform::URLError{code, "fake"}}; }

}  // namespace

void FakeTransferService::answer(std::string path, Answer answer, int times) {
    rules_.push_back(Rule{std::move(path), std::move(answer), times});
}

std::shared_ptr<FakeURLSession> FakeTransferService::makeSession(platform::URLSessionConfiguration configuration,
                                                                 std::weak_ptr<platform::URLSessionDelegate> delegate) {
    auto session = std::make_shared<FakeURLSession>(shared_from_this(), std::move(configuration), std::move(delegate));
    sessions_.push_back(session);
    if (session->configuration().isBackground()) attach(session);
    return session;
}

void FakeTransferService::attach(const std::shared_ptr<FakeURLSession>& session) {
    for (auto& [id, t] : transfers_) {
        if (t.identifier != session->configuration().identifier || !t.session.expired()) continue;
        t.session = session;
        // What a relaunch keeps of a request: no secret header fields.
        platform::URLRequest request = t.request;
        request.headers = platform::TransferJournal::withoutSecrets(request.headers, nullptr);
        auto task = std::make_shared<URLSessionTask>(id, request, session, URLSessionTask::State::running);
        task->setTaskDescription(t.description);
        session->records_[id] = FakeURLSession::Record{task, nullptr, std::nullopt};
        if (t.outcome) end(id, *t.outcome);
    }
}

std::size_t FakeTransferService::heldCount() const {
    std::size_t n = 0;
    for (const auto& [id, t] : transfers_) n += t.held && !t.outcome;
    return n;
}

void FakeTransferService::release(std::optional<std::string> path, std::optional<Answer> answer) {
    std::vector<std::uint64_t> ids;
    for (auto& [id, t] : transfers_)
        if (t.held && !t.outcome && (!path || t.request.url.path() == *path)) ids.push_back(id);
    for (auto id : ids) {
        auto& t = transfers_.at(id);
        t.held = false;
        if (answer) t.answer = *answer;
        end(id, resultOf(t));
    }
}

void FakeTransferService::relaunch() {
    for (auto& weak : sessions_) {
        if (auto s = weak.lock()) {
            s->gone_ = true;
            s->records_.clear();
        }
    }
    sessions_.clear();
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        if (it->second.identifier.empty()) {
            platform::runtime().loop().cancel(it->second.timer);
            it = transfers_.erase(it);
        } else {
            it->second.session.reset();
            ++it;
        }
    }
}

URLResult FakeTransferService::resultOf(const Transfer& t) const {
    URLResult result;
    if (t.answer.error) {
        result = errorResult(*t.answer.error);
        // A transfer cut short after the status line keeps the head of the answer, as the live one does.
        if (t.answer.brokeOffAfterStatus)
            result.response = platform::HTTPURLResponse{t.request.url, t.answer.status, t.answer.headers};
        return result;
    }
    result.response = platform::HTTPURLResponse{t.request.url, t.answer.status, t.answer.headers};
    result.data = t.answer.body;
    return result;
}

void FakeTransferService::start(FakeURLSession& session, URLSessionTask& task,
                                const std::optional<std::filesystem::path>& file) {
    Transfer t{.id = task.taskIdentifier(),
               .identifier = session.configuration().isBackground() ? session.configuration().identifier : "",
               .request = task.originalRequest(),
               .description = task.taskDescription(),
               .answer = {},
               .held = false,
               .timer = 0,
               .outcome = std::nullopt,
               .session = session.weak_from_this()};

    Sent sent{t.identifier.empty() ? session.sessionDescription().value_or("") : t.identifier,
              t.id,
              t.request,
              t.request.httpBody.value_or(platform::Data{}),
              t.description,
              file};
    std::optional<int> fileError;
    if (file) {
        std::ifstream in(*file, std::ios::binary);
        if (!in)
            fileError = platform::URLError::fileDoesNotExist;
        else
            sent.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto id = t.id;
    transfers_.emplace(id, std::move(t));
    if (fileError) return end(id, errorResult(*fileError));
    sent_.push_back(std::move(sent));

    auto& transfer = transfers_.at(id);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (it->path != transfer.request.url.path()) continue;
        transfer.answer = it->answer;
        if (it->times > 0 && --it->times == 0) rules_.erase(it);
        break;
    }
    if (transfer.answer.hold) {
        transfer.held = true;
        return;
    }
    auto& loop = platform::runtime().loop();
    transfer.timer = loop.schedule(platform::ClockKind::uptime,
                                   platform::clockSeconds(platform::ClockKind::uptime) + transfer.answer.delay,
                                   [weak = weak_from_this(), id] {
                                       auto self = weak.lock();
                                       if (!self) return;
                                       auto it = self->transfers_.find(id);
                                       if (it != self->transfers_.end()) self->end(id, self->resultOf(it->second));
                                   });
}

void FakeTransferService::cancel(std::uint64_t id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end() || it->second.outcome) return;
    end(id, errorResult(platform::URLError::cancelled));
}

void FakeTransferService::end(std::uint64_t id, URLResult result) {
    auto& t = transfers_.at(id);
    platform::runtime().loop().cancel(t.timer);
    t.timer = 0;
    t.outcome = std::move(result);
    // Delivered on a later turn, to whichever session holds the transfer then.
    platform::runtime().loop().post([weak = weak_from_this(), id] {
        auto self = weak.lock();
        if (!self) return;
        auto it = self->transfers_.find(id);
        if (it == self->transfers_.end() || !it->second.outcome) return;
        auto session = it->second.session.lock();
        if (!session || session->gone_) {
            if (it->second.identifier.empty()) self->transfers_.erase(it);
            return;  // a background outcome waits for the next session with its identifier
        }
        auto outcome = std::move(*it->second.outcome);
        self->transfers_.erase(it);
        session->deliver(id, std::move(outcome));
    });
}

FakeURLSession::FakeURLSession(std::shared_ptr<FakeTransferService> service,
                               platform::URLSessionConfiguration configuration,
                               std::weak_ptr<platform::URLSessionDelegate> delegate)
    : service_(service), configuration_(std::move(configuration)), delegate_(std::move(delegate)) {}

std::shared_ptr<URLSessionTask> FakeURLSession::add(platform::URLRequest request, Completion completion,
                                                    std::optional<std::filesystem::path> file) {
    auto service = service_.lock();
    auto id = service ? service->nextId() : 0;
    auto task = std::make_shared<URLSessionTask>(id, std::move(request), weak_from_this());
    if (!gone_) records_[id] = Record{task, std::move(completion), std::move(file)};
    return task;
}

std::shared_ptr<URLSessionTask> FakeURLSession::dataTask(platform::URLRequest request) {
    return add(std::move(request), nullptr, std::nullopt);
}

std::shared_ptr<URLSessionTask> FakeURLSession::dataTask(platform::URLRequest request, Completion completion) {
    return add(std::move(request), std::move(completion), std::nullopt);
}

std::shared_ptr<URLSessionTask> FakeURLSession::uploadTask(platform::URLRequest request, std::filesystem::path file) {
    return add(std::move(request), nullptr, std::move(file));
}

void FakeURLSession::getAllTasks(std::function<void(platform::URLTaskList)> done) {
    platform::runtime().loop().post([weak = weak_from_this(), done = std::move(done)] {
        platform::URLTaskList tasks;
        if (auto self = weak.lock())
            for (auto& [id, r] : self->records_) tasks.push_back(r.task);
        done(std::move(tasks));
    });
}

void FakeURLSession::resumeTask(URLSessionTask& task) {
    auto it = records_.find(task.taskIdentifier());
    auto service = service_.lock();
    if (it == records_.end() || !service) return;
    task.setState(URLSessionTask::State::running);
    service->start(*this, task, it->second.file);
}

void FakeURLSession::cancelTask(URLSessionTask& task) {
    auto it = records_.find(task.taskIdentifier());
    if (it == records_.end()) return;
    bool suspended = task.state() == URLSessionTask::State::suspended;
    task.setState(URLSessionTask::State::canceling);
    auto service = service_.lock();
    if (!suspended && service) return service->cancel(task.taskIdentifier());
    platform::runtime().loop().post([weak = weak_from_this(), id = task.taskIdentifier()] {
        if (auto self = weak.lock()) self->deliver(id, errorResult(platform::URLError::cancelled));
    });
}

void FakeURLSession::taskDescriptionChanged(URLSessionTask& task) {
    auto service = service_.lock();
    if (!service) return;
    auto it = service->transfers_.find(task.taskIdentifier());
    if (it != service->transfers_.end()) it->second.description = task.taskDescription();
}

void FakeURLSession::deliver(std::uint64_t id, URLResult result) {
    auto it = records_.find(id);
    if (it == records_.end() || gone_) return;
    auto self = shared_from_this();
    auto record = std::move(it->second);
    records_.erase(it);
    record.task->complete(std::move(result));
    if (record.completion)
        record.completion(record.task->result());
    else if (auto delegate = delegate_.lock())
        delegate->urlSessionTaskDidComplete(*this, *record.task, record.task->error());
}

}  // namespace testsupport
