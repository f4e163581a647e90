// The live session against the loopback web service. The run loop is virtual; runUntilIdle() waits for
// transfers under way, since the session announces them to the loop.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/foundation/Logger.h"
#include "platform/net/LiveURLSession.h"
#include "platform/runtime/VirtualRuntime.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/TempDir.h"

namespace {

using platform::URLError;
using platform::URLRequest;
using platform::URLResult;
using testsupport::FakeWebService;

constexpr const char* kToken = "live-session-token-5d1e";

struct Completion {
    std::optional<std::string> description;
    int status;
    int error;
    bool onMain;
};

class Recorder final : public platform::URLSessionDelegate {
public:
    std::vector<Completion> completions;
    void urlSessionTaskDidComplete(platform::URLSession&, platform::URLSessionTask& task,
                                   const std::optional<URLError>& error) override {
        completions.push_back({task.taskDescription(), task.result().statusCode(), error ? error->code : 0,
                               platform::runtime().isMainThread()});
    }
};

/// Counts the files an atomic write puts in place (a rename into the folder) in one folder, by their ending.
class FolderWrites {
public:
    explicit FolderWrites(const std::filesystem::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO), 0);
    }
    ~FolderWrites() { close(fd_); }
    FolderWrites(const FolderWrites&) = delete;
    FolderWrites& operator=(const FolderWrites&) = delete;

    /// The files ending in `suffix` written since the count began.
    int count(std::string_view suffix) {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) names_.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return static_cast<int>(std::count_if(names_.begin(), names_.end(), [&](const std::string& name) {
            return name.size() >= suffix.size() &&
                   name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        }));
    }

private:
    int fd_;
    std::vector<std::string> names_;
};

/// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

class LiveURLSessionTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;
    testsupport::TempDir home;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (home.path() / "data").string()};
    FakeWebService service;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    void TearDown() override { platform::URLSession::setShared(nullptr); }

    void SetUp() override {
        ASSERT_TRUE(service.start());
        service.addSession(kToken);
        service.addRoute({"POST", "/api/test/echo", true, {"application/json"}, [](const FakeWebService::Request& r) {
                              return FakeWebService::Reply::json(200, r.body);
                          }});
        service.addRoute(
            {"POST", "/api/test/upload", true, {"application/octet-stream"}, [](const FakeWebService::Request& r) {
                 return FakeWebService::Reply::json(200, "{\"stored\":" + std::to_string(r.body.size()) + "}");
             }});
    }

    URLRequest post(const std::string& path, const std::string& type = "application/json") {
        URLRequest r(platform::URL::parse(service.baseURL())->appendingPathComponent(path));
        r.httpMethod = "POST";
        r.setValue(type, "Content-Type");
        r.setValue(std::string("Bearer ") + kToken, "Authorization");
        return r;
    }

    /// Resumes `count` uploads ("alert-<n>") of one body in one turn, their answers held until the test releases
    /// the route.
    void resumeHeldUploads(platform::LiveURLSession& session, int count) {
        auto file = home / "alert.body";
        std::ofstream(file) << "{}";
        service.hold("POST", "/api/test/upload");
        for (int n = 0; n < count; ++n) {
            auto task = session.uploadTask(post("api/test/upload", "application/octet-stream"), file);
            task->setTaskDescription("alert-" + std::to_string(n));
            task->resume();
        }
    }

    /// Sends on a data task and turns the loop until its completion came.
    URLResult send(platform::URLSession& session, URLRequest request) {
        std::optional<URLResult> result;
        int calls = 0;
        session
            .dataTask(std::move(request),
                      [&](const URLResult& r) {
                          EXPECT_TRUE(platform::runtime().isMainThread());
                          ++calls;
                          result = r;
                      })
            ->resume();
        rt.runUntilIdle();
        EXPECT_EQ(calls, 1);
        return result.value_or(URLResult{});
    }
};

TEST_F(LiveURLSessionTest, DataTaskAndUploadFromFileAreAnswered) {
    auto session = platform::LiveURLSession::make(platform::URLSessionConfiguration::ephemeral(), recorder);

    auto echo = post("api/test/echo");
    echo.httpBody = platform::dataFrom(R"({"seq":7})");
    auto asked = platform::spawn(
        [echo]() -> platform::Async<URLResult> { co_return co_await platform::URLSession::shared()->data(echo); });
    rt.runUntilIdle();
    ASSERT_TRUE(asked.isFinished());
    URLResult answer = *asked.peek();
    EXPECT_FALSE(answer.error);
    EXPECT_EQ(answer.statusCode(), 200);
    EXPECT_EQ(platform::stringFrom(answer.data), R"({"seq":7})");
    EXPECT_EQ(answer.response->value("content-type"), "application/json");

    auto file = home / "photo.jpg";
    std::ofstream(file, std::ios::binary) << std::string(300000, 'x');
    auto upload = session->uploadTask(post("api/test/upload", "application/octet-stream"), file);
    upload->setTaskDescription("upload-1");
    upload->resume();
    rt.runUntilIdle();
    ASSERT_EQ(recorder->completions.size(), 1u);
    EXPECT_EQ(recorder->completions[0].status, 200);
    EXPECT_EQ(recorder->completions[0].error, 0);
    EXPECT_TRUE(recorder->completions[0].onMain);
    EXPECT_EQ(platform::stringFrom(upload->receivedData()), "{\"stored\":300000}");
    EXPECT_EQ(upload->state(), platform::URLSessionTask::State::completed);

    auto seen = service.requests("/api/test/upload");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body.size(), 300000u);
    EXPECT_EQ(seen[0].bearerToken(), kToken);
    EXPECT_FALSE(seen[0].header("Cookie"));
}

TEST_F(LiveURLSessionTest, AnswersAndFailuresReachTheCallerAsStatusOrErrorCode) {
    auto config = platform::URLSessionConfiguration::ephemeral();
    config.timeoutIntervalForRequest = 0.5;
    auto session = platform::LiveURLSession::make(config, recorder);
    auto body = [&](URLRequest r) {
        r.httpBody = platform::dataFrom("{}");
        return r;
    };
    auto noToken = body(post("api/test/echo"));
    noToken.headers.remove("Authorization");
    auto refused = body(post("api/test/echo"));
    refused.url = *platform::URL::parse("http://127.0.0.1:" + std::to_string(closedPort()) + "/api/test/echo");

    service.script("POST", "/api/test/fails", {.status = 500, .body = "{}"});
    service.script("POST", "/api/test/slow", {.delaySeconds = 5});
    service.script("POST", "/api/test/dropped", {.dropConnection = true});
    struct Case {
        const char* name;
        URLRequest request;
        int status;
        int error;
    } cases[] = {
        {"server error", body(post("api/test/fails")), 500, 0},
        {"unknown route", body(post("api/test/nowhere")), 404, 0},
        {"no bearer token", noToken, 401, 0},
        {"wrong content type", body(post("api/test/echo", "text/plain")), 400, 0},
        {"connection refused", refused, 0, URLError::cannotConnectToHost},
        {"no answer in time", body(post("api/test/slow")), 0, URLError::timedOut},
        {"connection dropped", body(post("api/test/dropped")), 0, URLError::networkConnectionLost},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh connection each time: a dropped one must not be taken for a stale kept-alive one.
        auto fresh = platform::LiveURLSession::make(config, recorder);
        auto result = send(*fresh, c.request);
        EXPECT_EQ(result.statusCode(), c.status);
        EXPECT_EQ(result.error ? result.error->code : 0, c.error);
    }
}

TEST_F(LiveURLSessionTest, CancelEndsATransferWithCancelledOnce) {
    auto session = platform::LiveURLSession::make(platform::URLSessionConfiguration::ephemeral(), recorder);
    service.script("POST", "/api/test/upload", {.delaySeconds = 30, .times = 0});
    auto file = home / "body.json";
    std::ofstream(file) << "{}";

    auto travelling = session->uploadTask(post("api/test/upload", "application/octet-stream"), file);
    travelling->setTaskDescription("travelling");
    travelling->resume();
    ASSERT_TRUE(service.waitForRequests("/api/test/upload", 1));
    travelling->cancel();
    travelling->cancel();
    auto never = session->dataTask(post("api/test/echo"));
    never->setTaskDescription("never started");
    never->cancel();
    rt.runUntilIdle();

    ASSERT_EQ(recorder->completions.size(), 2u);
    for (const auto& c : recorder->completions) {
        EXPECT_EQ(c.error, URLError::cancelled) << *c.description;
        EXPECT_EQ(c.status, 0);
    }
    EXPECT_EQ(service.requests().size(), 1u);

    // Cancelling the task that awaits an answer cancels the transfer. The cancel comes while the loop
    // waits for the transfer, posted from another thread once the server holds the request.
    auto waiting = platform::spawn([session, request = post("api/test/upload")]() -> platform::Async<URLResult> {
        co_return co_await session->data(request);
    });
    std::thread canceller([&] {
        EXPECT_TRUE(service.waitForRequests("/api/test/upload", 2));
        rt.virtualLoop().post([&] { waiting.cancel(); });
    });
    rt.runUntilIdle();
    canceller.join();
    ASSERT_TRUE(waiting.isFinished());
    ASSERT_TRUE(waiting.peek()->error);
    EXPECT_EQ(waiting.peek()->error->code, URLError::cancelled);
}

TEST_F(LiveURLSessionTest, TheMainActorGoesOnWhileATransferWaits) {
    auto session = platform::LiveURLSession::make(platform::URLSessionConfiguration::ephemeral(), recorder);
    service.script("POST", "/api/test/echo", {.delaySeconds = 0.5});
    std::vector<std::string> order;
    auto request = post("api/test/echo");
    request.httpBody = platform::dataFrom("{}");
    session->dataTask(request, [&](const URLResult&) { order.push_back("answer"); })->resume();
    // Work posted after the transfer started runs while the engine's thread waits for the server.
    rt.virtualLoop().post([&] { order.push_back("main actor work"); });
    rt.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"main actor work", "answer"}));
}

// Uploads resumed in one turn, as a launch's alerts are, are kept for a relaunch in one journal write before
// any of them goes out; each is answered once, and then nothing of them is left in the journal.
TEST_F(LiveURLSessionTest, UploadsResumedInOneTurnAreJournaledInOneWrite) {
    constexpr int count = 6;
    auto session = platform::LiveURLSession::make(platform::URLSessionConfiguration::background("vestagon.batch"),
                                                  recorder);
    FolderWrites writes(*session->journalFolder());
    resumeHeldUploads(*session, count);
    int writesWhileOnTheirWay = -1;
    std::thread answerer([&] {
        EXPECT_TRUE(service.waitForRequests("/api/test/upload", count));
        writesWhileOnTheirWay = writes.count(".json");
        service.release("POST", "/api/test/upload");
    });
    rt.runUntilIdle();
    answerer.join();
    EXPECT_EQ(writesWhileOnTheirWay, 1);

    ASSERT_EQ(recorder->completions.size(), static_cast<std::size_t>(count));
    for (const auto& c : recorder->completions) EXPECT_EQ(c.status, 200) << *c.description;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(*session->journalFolder()))
        if (entry.path().filename() != "lock") left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

// A burst of uploads to one origin runs six at a time, each next one as one ends: a queue of thousands holds a
// bounded number of connections and body files open.
TEST_F(LiveURLSessionTest, AtMostSixTransfersToOneOriginRunAtOnce) {
    constexpr int count = 14;
    auto session = platform::LiveURLSession::make(platform::URLSessionConfiguration::background("vestagon.bound"),
                                                  recorder);
    resumeHeldUploads(*session, count);
    bool seventh = true;
    std::thread answerer([&] {
        EXPECT_TRUE(service.waitForRequests("/api/test/upload", 6));
        // Nothing shows a transfer kept back: a second's wait for a seventh, which must not come.
        seventh = service.waitForRequests("/api/test/upload", 7, std::chrono::seconds(1));
        service.release("POST", "/api/test/upload");
    });
    rt.runUntilIdle();
    answerer.join();
    EXPECT_FALSE(seventh);
    ASSERT_EQ(recorder->completions.size(), static_cast<std::size_t>(count));
    for (const auto& c : recorder->completions) EXPECT_EQ(c.status, 200) << *c.description;
    EXPECT_EQ(service.requests("/api/test/upload").size(), static_cast<std::size_t>(count));
}

TEST_F(LiveURLSessionTest, ARelaunchedBackgroundTransferWaitsForTheTokenProvider) {
    auto config = platform::URLSessionConfiguration::background("vestagon.itest");
    service.script("POST", "/api/test/upload", {.delaySeconds = 30});
    auto file = home / "blob";
    std::ofstream(file) << "sealed";
    {
        auto first = platform::LiveURLSession::make(config, recorder);
        auto task = first->uploadTask(post("api/test/upload", "application/octet-stream"), file);
        task->setTaskDescription("vault|1|blob");
        task->resume();
        // It goes out at the loop's next turn; once the service has it, the program stops.
        std::thread stopping([&] {
            EXPECT_TRUE(service.waitForRequests("/api/test/upload", 1));
            rt.virtualLoop().post([&first] { first.reset(); });
        });
        rt.runUntilIdle();
        stopping.join();
    }
    std::filesystem::remove(file);

    platform::URLSession::setTokenProvider(nullptr);
    auto second = platform::LiveURLSession::make(config, recorder);
    auto listed = std::make_shared<platform::URLTaskList>();
    second->getAllTasks([listed](platform::URLTaskList tasks) { *listed = std::move(tasks); });
    rt.runUntilIdle();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0]->taskDescription(), "vault|1|blob");
    EXPECT_FALSE((*listed)[0]->originalRequest().headers.contains("Authorization"));
    EXPECT_EQ(service.requests().size(), 1u) << "started again before a token could be had";

    platform::URLSession::setTokenProvider([] { return std::optional<std::string>(kToken); });
    rt.runUntilIdle();
    platform::URLSession::setTokenProvider(nullptr);
    ASSERT_EQ(recorder->completions.size(), 1u);
    EXPECT_EQ(recorder->completions[0].description, "vault|1|blob");
    EXPECT_EQ(recorder->completions[0].status, 200);
    auto seen = service.requests("/api/test/upload");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].bearerToken(), kToken);
    EXPECT_EQ(seen[1].body, "sealed");
}

TEST_F(LiveURLSessionTest, ADamagedJournalLosesOnlyItsDamagedEntries) {
    auto folder = home.path() / "data" / "Vestagon" / "transfers" / "vestagon.itest";
    std::filesystem::create_directories(folder);
    auto entry = [&](int id, const std::string& fields) {
        std::ofstream(folder / ("task-" + std::to_string(id) + ".json"))
            << R"({"version":1,"id":)" << id << R"(,"method":"POST","url":"https://service.invalid/api/x",)"
            << R"("headers":[],"authorization":"bearer","created":0,)" << fields << "}";
    };
    entry(
        1,
        R"("description":"kept answered","state":"completed","outcome":{"status":200,"url":"https://service.invalid/api/x","headers":[],"data":""})");
    std::ofstream(folder / "task-2.json") << R"({"version":1,"id":2,"method":"PO)";
    entry(3, R"("description":"escapes","body":"../../../etc/passwd","state":"running")");
    entry(4, R"("description":"kept cancelled","state":"canceling")");
    entry(5, R"("description":"bad state","state":"flying")");
    std::ofstream(folder / "task-6.json") << "\x01\xff garbage";
    std::ofstream(folder / "task-7.body") << "orphan";

    platform::ScopedLogCapture logs;
    {
        auto session = platform::LiveURLSession::make(platform::URLSessionConfiguration::background("vestagon.itest"),
                                                      recorder);
        rt.runUntilIdle();
    }
    ASSERT_EQ(recorder->completions.size(), 2u);
    EXPECT_EQ(recorder->completions[0].description, "kept answered");
    EXPECT_EQ(recorder->completions[0].status, 200);
    EXPECT_EQ(recorder->completions[1].description, "kept cancelled");
    EXPECT_EQ(recorder->completions[1].error, URLError::cancelled);
    for (const char* name : {"task-2.json", "task-3.json", "task-5.json", "task-6.json"}) {
        EXPECT_TRUE(logs.contains(std::string("journal entry ") + name + " dropped")) << name;
        EXPECT_TRUE(std::filesystem::exists(folder / (std::string(name) + ".damaged"))) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "task-7.body"));
    EXPECT_TRUE(service.requests().empty());

    auto again = platform::LiveURLSession::make(platform::URLSessionConfiguration::background("vestagon.itest"),
                                                recorder);
    rt.runUntilIdle();
    EXPECT_EQ(recorder->completions.size(), 2u) << "an outcome was delivered twice";
}

/// Serves two paths from memory; holds the requests of one of them until the test answers.
class ServedHere final : public platform::URLProtocol {
public:
    std::vector<std::string> bodies;
    Finish held;

    bool canHandle(const URLRequest& r) const override {
        return r.url.path() == "/api/watch/beat" || r.url.path() == "/api/watch/held";
    }
    void start(const URLRequest& r, const platform::Data& body, Finish finish) override {
        bodies.push_back(platform::stringFrom(body));
        if (r.url.path() == "/api/watch/held") {
            held = std::move(finish);
            return;
        }
        finish(URLResult{platform::HTTPURLResponse{r.url, 202, {}}, platform::dataFrom("served"), std::nullopt});
    }
};

TEST_F(LiveURLSessionTest, TheConfigurationsProtocolsServeTheirRequestsBeforeTheNetwork) {
    auto protocol = std::make_shared<ServedHere>();
    auto config = platform::URLSessionConfiguration::ephemeral();
    config.protocolClasses = {protocol};
    auto session = platform::LiveURLSession::make(config, recorder);

    auto beat = post("api/watch/beat");
    beat.httpBody = platform::dataFrom(R"({"seq":1})");
    auto served = send(*session, beat);
    EXPECT_EQ(served.statusCode(), 202);
    EXPECT_EQ(platform::stringFrom(served.data), "served");
    auto file = home / "beat.json";
    std::ofstream(file) << R"({"seq":2})";
    session->uploadTask(post("api/watch/beat"), file)->resume();
    rt.runUntilIdle();
    ASSERT_EQ(recorder->completions.size(), 1u);
    EXPECT_EQ(recorder->completions[0].status, 202);
    EXPECT_EQ(protocol->bodies, (std::vector<std::string>{R"({"seq":1})", R"({"seq":2})"}));

    auto echo = post("api/test/echo");
    echo.httpBody = platform::dataFrom("{}");
    EXPECT_EQ(send(*session, echo).statusCode(), 200);  // no protocol takes it: the network does

    // A cancel ends a task the protocol still holds, once; the protocol's late answer is dropped.
    auto held = session->dataTask(post("api/watch/held"));
    held->setTaskDescription("held");
    held->resume();
    rt.runUntilIdle();
    ASSERT_TRUE(protocol->held);
    held->cancel();
    rt.runUntilIdle();
    protocol->held(URLResult{platform::HTTPURLResponse{held->originalRequest().url, 200, {}}, {}, std::nullopt});
    rt.runUntilIdle();
    ASSERT_EQ(recorder->completions.size(), 2u);
    EXPECT_EQ(recorder->completions[1].description, "held");
    EXPECT_EQ(recorder->completions[1].error, URLError::cancelled);

    // A background session carries its transfers itself.
    auto background = platform::URLSessionConfiguration::background("vestagon.itest");
    background.protocolClasses = {protocol};
    auto carried = platform::LiveURLSession::make(background, recorder);
    EXPECT_EQ(send(*carried, beat).statusCode(), 404);
    EXPECT_EQ(service.requests().size(), 2u);
}

TEST(SharedURLSessionTest, EndsWithTheRuntimeItWasMadeUnder) {
    FakeWebService service;
    ASSERT_TRUE(service.start());
    service.addRoute({"GET", "/slow", false, {}, nullptr});
    service.script("GET", "/slow", {.delaySeconds = 30});
    std::weak_ptr<platform::URLSession> first;
    {
        platform::VirtualRuntime rt;
        auto session = platform::URLSession::shared();
        first = session;
        session->dataTask(URLRequest(*platform::URL::parse(service.baseURL() + "slow")))->resume();
        ASSERT_TRUE(service.waitForRequests("/slow", 1));
    }  // the runtime ends with the transfer under way; nobody said setShared(nullptr)
    EXPECT_TRUE(first.expired()) << "the shared session outlived its run loop";
    service.stop();  // the held answer would now come to a loop that is gone

    platform::VirtualRuntime rt;
    auto again = platform::URLSession::shared();
    auto answer = platform::spawn([again, url = service.baseURL()]() -> platform::Async<URLResult> {
        auto asked = again->data(URLRequest(*platform::URL::parse(url + "slow")));
        co_return co_await asked;
    });
    rt.runUntilIdle();
    ASSERT_TRUE(answer.isFinished());
    EXPECT_EQ(answer.peek()->error->code, URLError::cannotConnectToHost);
    platform::URLSession::setShared(nullptr);
}

TEST_F(LiveURLSessionTest, OneIdentifierIsCarriedByOneSessionAtATime) {
    platform::ScopedLogCapture logs;
    auto first = platform::LiveURLSession::make(platform::URLSessionConfiguration::background("vestagon.itest"),
                                                recorder);
    auto second = platform::LiveURLSession::make(platform::URLSessionConfiguration::background("vestagon.itest"),
                                                 recorder);
    EXPECT_TRUE(first->journalFolder());
    EXPECT_FALSE(second->journalFolder());
    EXPECT_TRUE(logs.contains("another session holds the tasks of vestagon.itest"));
}

// A journal that cannot be opened says what failed, not that another session holds it.
TEST_F(LiveURLSessionTest, AJournalLockThatCannotBeOpenedSaysWhy) {
    platform::ScopedLogCapture logs;
    const auto folder = platform::applicationSupportFolder() / "transfers" / "vestagon.locked";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink("/dev/null", folder / "lock");
    auto session = platform::LiveURLSession::make(platform::URLSessionConfiguration::background("vestagon.locked"),
                                                  recorder);
    EXPECT_FALSE(session->journalFolder());
    EXPECT_TRUE(logs.contains("the lock of vestagon.locked could not be opened"));
    EXPECT_FALSE(logs.contains("another session holds the tasks of vestagon.locked"));
}

}  // namespace
