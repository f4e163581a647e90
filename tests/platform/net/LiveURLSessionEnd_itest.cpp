// Transfers still under way when the live runtime ends (the program quitting with a check-in on its way,
// its sessions held by services that outlive main's runtime): the answer that comes afterwards never reaches
// the run loop that is gone, no callback runs, and a background transfer cut off there is sent by the next
// session of its identifier.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/net/LiveURLSession.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/VirtualRuntime.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/TempDir.h"

namespace {

using platform::URLError;
using platform::URLRequest;
using platform::URLResult;
using testsupport::FakeWebService;
using namespace std::chrono_literals;

/// Holds every answer of its route until released.
class Gate {
public:
    FakeWebService::Reply hold() {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        ++answered_;
        changed_.notify_all();
        return FakeWebService::Reply::json(200, R"({"ok":true})");
    }
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitForHeld(int count) { return waitFor(held_, count); }
    bool waitForAnswered(int count) { return waitFor(answered_, count); }

private:
    bool waitFor(const int& counter, int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return counter >= count; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int held_ = 0;
    int answered_ = 0;
};

struct Completion {
    std::optional<std::string> description;
    int status;
    int error;
};

class Recorder final : public platform::URLSessionDelegate {
public:
    std::vector<Completion> completions;
    void urlSessionTaskDidComplete(platform::URLSession&, platform::URLSessionTask& task,
                                   const std::optional<URLError>& error) override {
        completions.push_back({task.taskDescription(), task.result().statusCode(), error ? error->code : 0});
    }
};

class LiveURLSessionEndTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (home.path() / "data").string()};
    Gate gate;
    FakeWebService service;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    void SetUp() override {
        testsupport::ensureCoreApplication();
        ASSERT_FALSE(platform::hasRuntime());
        ASSERT_TRUE(service.start());
        service.addRoute(
            {"POST", "/api/watch/beat", false, {}, [this](const FakeWebService::Request&) { return gate.hold(); }});
    }
    void TearDown() override {
        gate.release();
        service.stop();
    }

    URLRequest beat() {
        URLRequest r(platform::URL::parse(service.baseURL())->appendingPathComponent("api/watch/beat"));
        r.httpMethod = "POST";
        r.setValue("application/json", "Content-Type");
        return r;
    }

    /// Lets the held answers go and gives them time to come back to whoever still listens.
    void answerLate(int count) {
        gate.release();
        ASSERT_TRUE(gate.waitForAnswered(count));
        std::this_thread::sleep_for(300ms);
    }
};

TEST_F(LiveURLSessionEndTest, AnAnswerAfterTheRuntimeEndedReachesNobody) {
    auto runtime = std::make_unique<platform::LiveRuntime>();
    // Both kinds of session, each with a transfer held by the server; the sessions outlive the runtime.
    auto immediate = platform::LiveURLSession::make(platform::URLSessionConfiguration::ephemeral(), recorder);
    int calls = 0;
    auto withCompletion = beat();
    withCompletion.httpBody = platform::dataFrom(R"({"seq":1})");
    immediate->dataTask(withCompletion, [&calls](const URLResult&) { ++calls; })->resume();
    immediate->dataTask(beat())->resume();
    auto background = platform::LiveURLSession::make(
        platform::URLSessionConfiguration::background("vestagon.itest.end"), recorder);
    background->dataTask(beat())->resume();
    ASSERT_TRUE(gate.waitForHeld(3));

    runtime.reset();
    answerLate(3);
    immediate.reset();
    background.reset();

    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(recorder->completions.empty());
}

TEST_F(LiveURLSessionEndTest, ABackgroundUploadCutOffByTheEndIsSentByTheNextSession) {
    auto config = platform::URLSessionConfiguration::background("vestagon.itest.end");
    auto file = home / "quit.json";
    std::ofstream(file) << R"({"on":false,"reason":"quit"})";
    {
        auto runtime = std::make_unique<platform::LiveRuntime>();
        auto session = platform::LiveURLSession::make(config, recorder);
        auto task = session->uploadTask(beat(), file);
        task->setTaskDescription("quit");
        task->resume();
        // It goes out at the loop's next turn.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !service.requests("/api/watch/beat").empty(); }, 10));
        ASSERT_TRUE(gate.waitForHeld(1));
        runtime.reset();
    }
    answerLate(1);  // to a connection nobody reads any more
    ASSERT_TRUE(recorder->completions.empty());

    platform::VirtualRuntime rt;
    auto next = platform::LiveURLSession::make(config, recorder);
    rt.runUntilIdle();
    ASSERT_EQ(recorder->completions.size(), 1u);
    EXPECT_EQ(recorder->completions[0].description, "quit");
    EXPECT_EQ(recorder->completions[0].status, 200);
    EXPECT_EQ(recorder->completions[0].error, 0);
    auto sent = service.requests("/api/watch/beat");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, R"({"on":false,"reason":"quit"})");
}

}  // namespace
