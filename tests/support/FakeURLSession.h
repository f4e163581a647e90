#pragma once
// URL sessions for unit tests, on virtual time: scripted answers per request path, answers held open until
// the test releases them, and a simulated relaunch after which background sessions find their tasks again.
//
//   auto net = std::make_shared<testsupport::FakeTransferService>();
//   net->answer("/api/watch/beat", {.status = 200});
//   auto session = net->makeSession(platform::URLSessionConfiguration::background("vestagon.watch"), delegate);
//   ... rt.advance(1) ...
//   net->sent();           // every request that went out
//   net->relaunch();       // the program ends: sessions are gone, background transfers carry on
//
// A transfer without a matching script is answered 200 with an empty body at once (on the next turn).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/URLSession.h"
#include "platform/runtime/RunLoop.h"

namespace testsupport {

class FakeURLSession;

class FakeTransferService : public std::enable_shared_from_this<FakeTransferService> {
public:
    struct Answer {
        int status = 200;
        platform::HTTPHeaders headers{};
        platform::Data body{};
        std::optional<int> error{};        // end with this URL error code instead of an answer
        bool brokeOffAfterStatus = false;  // with `error`: the status line and headers had come
        double delay = 0;                  // seconds of virtual uptime before the answer comes
        bool hold = false;                 // wait until release()
    };

    struct Sent {
        std::string session;  // the identifier of a background session, else its description
        std::uint64_t taskIdentifier = 0;
        platform::URLRequest request;
        platform::Data body;  // the file's bytes for an upload
        std::optional<std::string> taskDescription;
        std::optional<std::filesystem::path> file;
    };

    /// Requests whose URL path equals `path` get `answer`: the next `times` of them, or every one for 0.
    /// Rules are tried in the order they were given.
    void answer(std::string path, Answer answer, int times = 0);
    void clearAnswers() { rules_.clear(); }

    std::shared_ptr<FakeURLSession> makeSession(platform::URLSessionConfiguration configuration,
                                                std::weak_ptr<platform::URLSessionDelegate> delegate = {});

    const std::vector<Sent>& sent() const { return sent_; }
    /// Transfers waiting for release().
    std::size_t heldCount() const;
    /// Lets held transfers (those of `path`, or all) end, with their scripted answer or with `answer`.
    void release(std::optional<std::string> path = std::nullopt, std::optional<Answer> answer = std::nullopt);
    /// The program ends: every session made so far is gone with its tasks, except the transfers of
    /// background sessions, which go on and belong to the next session made with the same identifier.
    void relaunch();

private:
    friend class FakeURLSession;
    struct Transfer {
        std::uint64_t id = 0;
        std::string identifier;  // empty: not a background transfer
        platform::URLRequest request;
        std::optional<std::string> description;
        Answer answer;
        bool held = false;
        platform::TimerId timer = 0;
        std::optional<platform::URLResult> outcome;  // ended, not yet delivered
        std::weak_ptr<FakeURLSession> session;
    };

    std::uint64_t nextId() { return nextId_++; }
    void start(FakeURLSession& session, platform::URLSessionTask& task,
               const std::optional<std::filesystem::path>& file);
    void cancel(std::uint64_t id);
    void end(std::uint64_t id, platform::URLResult result);
    platform::URLResult resultOf(const Transfer& t) const;
    void attach(const std::shared_ptr<FakeURLSession>& session);

    struct Rule {
        std::string path;
        Answer answer;
        int times;
    };
    std::vector<Rule> rules_;
    std::vector<Sent> sent_;
    std::map<std::uint64_t, Transfer> transfers_;
    std::vector<std::weak_ptr<FakeURLSession>> sessions_;
    std::uint64_t nextId_ = 1;
};

class FakeURLSession final : public platform::URLSession,
                             public platform::URLSessionTaskHost,
                             public std::enable_shared_from_this<FakeURLSession> {
public:
    FakeURLSession(std::shared_ptr<FakeTransferService> service, platform::URLSessionConfiguration configuration,
                   std::weak_ptr<platform::URLSessionDelegate> delegate);

    const platform::URLSessionConfiguration& configuration() const override { return configuration_; }
    std::shared_ptr<platform::URLSessionTask> dataTask(platform::URLRequest request) override;
    std::shared_ptr<platform::URLSessionTask> dataTask(platform::URLRequest request, Completion completion) override;
    std::shared_ptr<platform::URLSessionTask> uploadTask(platform::URLRequest request,
                                                         std::filesystem::path file) override;
    void getAllTasks(std::function<void(platform::URLTaskList)> done) override;

    void resumeTask(platform::URLSessionTask& task) override;
    void cancelTask(platform::URLSessionTask& task) override;
    void taskDescriptionChanged(platform::URLSessionTask& task) override;

    /// Gone with a relaunch: its tasks are forgotten and nothing is delivered to it any more.
    bool isGone() const { return gone_; }

private:
    friend class FakeTransferService;
    struct Record {
        std::shared_ptr<platform::URLSessionTask> task;
        Completion completion;
        std::optional<std::filesystem::path> file;
    };
    std::shared_ptr<platform::URLSessionTask> add(platform::URLRequest request, Completion completion,
                                                  std::optional<std::filesystem::path> file);
    void deliver(std::uint64_t id, platform::URLResult result);

    std::weak_ptr<FakeTransferService> service_;
    platform::URLSessionConfiguration configuration_;
    std::weak_ptr<platform::URLSessionDelegate> delegate_;
    std::map<std::uint64_t, Record> records_;
    bool gone_ = false;
};

}  // namespace testsupport
