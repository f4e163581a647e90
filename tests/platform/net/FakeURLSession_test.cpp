#include "tests/support/FakeURLSession.h"

#include <gtest/gtest.h>

#include "tests/support/VirtualTime.h"

namespace {

using platform::URLError;
using platform::URLSessionConfiguration;
using testsupport::FakeTransferService;

class Recorder final : public platform::URLSessionDelegate {
public:
    std::vector<std::pair<std::string, int>> done;  // description, status or error code
    void urlSessionTaskDidComplete(platform::URLSession&, platform::URLSessionTask& task,
                                   const std::optional<URLError>& error) override {
        done.emplace_back(task.taskDescription().value_or(""), error ? error->code : task.result().statusCode());
    }
};

class FakeURLSessionTest : public testsupport::VirtualTimeTest {
protected:
    std::shared_ptr<FakeTransferService> net = std::make_shared<FakeTransferService>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    platform::URLRequest request(const std::string& path) {
        platform::URLRequest r(*platform::URL::parse("https://service.test" + path));
        r.httpMethod = "POST";
        r.setValue("Bearer secret", "Authorization");
        return r;
    }
    std::shared_ptr<platform::URLSessionTask> start(platform::URLSession& s, const std::string& path,
                                                    const std::string& description) {
        auto t = s.dataTask(request(path));
        t->setTaskDescription(description);
        t->resume();
        return t;
    }
};

TEST_F(FakeURLSessionTest, ScriptedDelayedAndHeldAnswers) {
    net->answer("/api/alert", {.status = 413}, 1);
    net->answer("/api/watch/beat", {.status = 200, .delay = 10});
    net->answer("/api/watch/cancel", {.hold = true});
    auto session = net->makeSession(URLSessionConfiguration::ephemeral(), recorder);

    start(*session, "/api/alert", "alert");
    start(*session, "/api/alert", "alert again");
    start(*session, "/api/watch/beat", "beat");
    auto held = start(*session, "/api/watch/cancel", "held");
    rt.runUntilIdle();
    EXPECT_EQ(recorder->done, (std::vector<std::pair<std::string, int>>{{"alert", 413}, {"alert again", 200}}));
    rt.advance(10);
    EXPECT_EQ(recorder->done.back(), std::make_pair(std::string("beat"), 200));
    EXPECT_EQ(net->heldCount(), 1u);

    net->release("/api/watch/cancel", FakeTransferService::Answer{.error = URLError::notConnectedToInternet});
    rt.runUntilIdle();
    EXPECT_EQ(recorder->done.back(), std::make_pair(std::string("held"), int(URLError::notConnectedToInternet)));
    held->cancel();  // ended already: nothing more
    rt.runUntilIdle();
    EXPECT_EQ(recorder->done.size(), 4u);
    ASSERT_EQ(net->sent().size(), 4u);
    EXPECT_EQ(net->sent()[0].request.value("Authorization"), "Bearer secret");
}

TEST_F(FakeURLSessionTest, ARelaunchKeepsBackgroundTransfersOnly) {
    net->answer("/api/vault/upload", {.hold = true});
    auto background = net->makeSession(URLSessionConfiguration::background("vestagon.vault"), recorder);
    auto ephemeral = net->makeSession(URLSessionConfiguration::ephemeral(), recorder);
    start(*background, "/api/vault/upload", "vault|1");
    start(*ephemeral, "/api/vault/upload", "gone with the program");
    rt.runUntilIdle();

    net->relaunch();
    EXPECT_TRUE(background->isGone());
    net->release();  // the vault upload ends while no program runs
    rt.runUntilIdle();
    EXPECT_TRUE(recorder->done.empty());

    auto after = std::make_shared<Recorder>();
    auto again = net->makeSession(URLSessionConfiguration::background("vestagon.vault"), after);
    platform::URLTaskList listed;
    again->getAllTasks([&](platform::URLTaskList tasks) { listed = std::move(tasks); });
    EXPECT_EQ(listed.size(), 0u);
    rt.runUntilIdle();
    EXPECT_EQ(after->done, (std::vector<std::pair<std::string, int>>{{"vault|1", 200}}));

    // A transfer still under way at a relaunch is listed, without its secret header, and ends once.
    start(*again, "/api/vault/upload", "vault|2");
    net->relaunch();
    auto third = net->makeSession(URLSessionConfiguration::background("vestagon.vault"), after);
    third->getAllTasks([&](platform::URLTaskList tasks) { listed = std::move(tasks); });
    rt.runUntilIdle();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->taskDescription(), "vault|2");
    EXPECT_FALSE(listed[0]->originalRequest().headers.contains("Authorization"));
    listed[0]->cancel();
    rt.runUntilIdle();
    EXPECT_EQ(after->done.back(), std::make_pair(std::string("vault|2"), int(URLError::cancelled)));
    EXPECT_EQ(after->done.size(), 2u);
}

}  // namespace
