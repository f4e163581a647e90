// Background transfers across a hard stop: a program (TransferChild) starts an upload and is killed; the
// next program with the same session identifier finds the task, finishes it and delivers its completion once.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "tests/support/FakeWebService.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using testsupport::FakeWebService;

constexpr const char* kToken = "bearer-never-on-disk-8c2f71";
constexpr const char* kIdentifier = "vestagon.childtest";

/// A child program whose standard output the test reads line by line.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        args.insert(args.begin(), VESTAGON_NET_CHILD);
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        kill();
        if (out_ >= 0) close(out_);
    }

    /// The next line, or none when the child ended or `limit` passed.
    std::optional<std::string> line(std::chrono::milliseconds limit = 20s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[512];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    /// Every line until the child ends; then its exit status.
    std::vector<std::string> lines() {
        std::vector<std::string> all;
        while (auto l = line()) all.push_back(*l);
        return all;
    }
    int wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        wait();
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

std::size_t countLines(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

class BackgroundTransfersTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (home.path() / "data").string()};
    testsupport::ScopedEnv token{"VESTAGON_TEST_TOKEN", kToken};
    FakeWebService service;
    std::filesystem::path body = home / "watch-body.json";

    void SetUp() override {
        ASSERT_TRUE(service.start());
        service.addSession(kToken);
        service.addRoute(
            {"POST", "/api/test/upload", true, {"application/octet-stream"}, [](const FakeWebService::Request&) {
                 return FakeWebService::Reply::json(200, "{}");
             }});
        std::ofstream(body) << R"({"on":true,"seq":3})";
    }

    /// No file the sessions wrote holds the bearer token.
    void expectNoTokenOnDisk() {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path() / "data")) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text.find(kToken), std::string::npos) << entry.path();
        }
    }

    std::vector<std::string> resume(int completions, int* exitCode) {
        Child child({"resume", kIdentifier, std::to_string(completions)});
        auto lines = child.lines();
        *exitCode = child.wait();
        return lines;
    }
};

TEST_F(BackgroundTransfersTest, AnUploadUnderWayWhenKilledIsFoundAgainAndCompletedOnce) {
    const std::string description = "watch|5C1D6D3E-0B4B-4C43-9E0B-6A0D5F3B2C11|1|" + body.string();
    service.script("POST", "/api/test/upload", {.delaySeconds = 60});
    {
        Child first({"start", service.baseURL(), kIdentifier, body.string(), description});
        ASSERT_EQ(first.line(), "started");
        ASSERT_TRUE(service.waitForRequests("/api/test/upload", 1));
        expectNoTokenOnDisk();
        first.kill();
    }
    std::filesystem::remove(body);  // the caller's file may go: the session kept its own

    int rc = 0;
    auto lines = resume(1, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(countLines(lines, "listed " + description), 1u);
    EXPECT_EQ(countLines(lines, "completed "), 1u);
    EXPECT_EQ(countLines(lines, "completed " + description + " 200 0 main"), 1u);

    auto seen = service.requests("/api/test/upload");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].bearerToken(), kToken);
    EXPECT_EQ(seen[1].body, R"({"on":true,"seq":3})");

    auto after = resume(0, &rc);
    EXPECT_EQ(countLines(after, "listed "), 0u);
    EXPECT_EQ(countLines(after, "completed "), 0u);
    EXPECT_EQ(service.requests().size(), 2u);
    expectNoTokenOnDisk();
}

// Uploads started in one turn share one journal write; a kill once they are on their way loses none of them.
TEST_F(BackgroundTransfersTest, UploadsStartedTogetherAreAllFoundAgainAfterAKillAndCompletedOnce) {
    constexpr int count = 6;
    const std::string description = "alert|" + body.string();
    service.script("POST", "/api/test/upload", {.delaySeconds = 60, .times = count});
    {
        Child first({"start", service.baseURL(), kIdentifier, body.string(), description, std::to_string(count)});
        ASSERT_EQ(first.line(), "started");
        ASSERT_TRUE(service.waitForRequests("/api/test/upload", count));
        first.kill();
    }
    std::filesystem::remove(body);

    int rc = 0;
    auto lines = resume(count, &rc);
    EXPECT_EQ(rc, 0);
    for (int n = 1; n <= count; ++n) {
        const std::string numbered = description + "#" + std::to_string(n);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "listed " + numbered), 1) << numbered;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "completed " + numbered + " 200 0 main"), 1) << numbered;
    }
    EXPECT_EQ(countLines(lines, "completed "), static_cast<std::size_t>(count));
    EXPECT_EQ(service.requests("/api/test/upload").size(), 2u * count);

    // Delivered, they are gone from the journal, their shared entry with the last of them.
    auto after = resume(0, &rc);
    EXPECT_EQ(countLines(after, "listed "), 0u);
    std::vector<std::string> left;
    for (const auto& entry :
         std::filesystem::directory_iterator(home.path() / "data" / "Vestagon" / "transfers" / kIdentifier))
        if (entry.path().filename() != "lock") left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    expectNoTokenOnDisk();
}

TEST_F(BackgroundTransfersTest, AnAnswerThatLandedJustBeforeTheKillIsDeliveredOnceAfterTheRestart) {
    const std::string description = "7E0F1A2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B|" + body.string();
    {
        service.hold("POST", "/api/test/upload");
        Child first({"land", service.baseURL(), kIdentifier, body.string(), description});
        ASSERT_TRUE(service.waitForRequests("/api/test/upload", 1));
        std::ofstream(body.string() + ".block").put('\n');
        ASSERT_EQ(first.line(), "blocking");
        service.release("POST", "/api/test/upload");
        ASSERT_EQ(first.line(), "landed");
        expectNoTokenOnDisk();
        first.kill();
    }

    int rc = 0;
    auto lines = resume(1, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(countLines(lines, "completed "), 1u);
    EXPECT_EQ(countLines(lines, "completed " + description + " 200 0 main"), 1u);
    EXPECT_EQ(service.requests().size(), 1u) << "the upload was sent again";

    auto after = resume(0, &rc);
    EXPECT_EQ(countLines(after, "completed "), 0u);
    expectNoTokenOnDisk();
}

}  // namespace
