// The handler lookup's program over private XDG folders: a FIFO, a device or a file claiming 64 GiB in any
// place GIO reads for a handler is refused before GIO is asked; a handler the bus starts is named, not run;
// the program runs bounded (address space, no core, its time limit); and a run that does not end is ended at
// its limit or when killed, and an open waits for its run off the main thread.
#include "platform/system/HandlerLookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <thread>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "tests/platform/system/GioDesktop.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::readText;

constexpr std::uintmax_t sparseSize = std::uintmax_t{64} << 30;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(HandlerLookupTest, APlantedFileInAnyPlaceGIOReadsIsRefusedBeforeGIOIsAsked) {
    testsupport::TempDir home;
    testsupport::usePrivateXdgFolders(home.path());
    testsupport::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
    // A mail program set up, so that a refusal is the planted file's doing.
    auto recorder = home / "recorder";
    std::ofstream(recorder) << "#!/bin/sh\necho \"$@\" >> \"" << (home / "recorded.txt").string() << "\"\n";
    ::chmod(recorder.c_str(), 0700);
    std::ofstream(home / "data/applications/recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
        << " %u\nMimeType=x-scheme-handler/mailto;\n";
    std::ofstream(home / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=recorder.desktop\n";
    ASSERT_EQ(HandlerLookup::ask({"has-handler", "mailto"}), HandlerAnswer::yes);

    struct Kind {
        const char* name;
        std::function<void(const fs::path&)> plant;
    };
    const Kind kinds[] = {
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file; }},
        {"64 GiB of nothing",
         [](const fs::path& file) {
             std::ofstream(file).close();
             fs::resize_file(file, sparseSize);
         }},
        {"a link to a device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
    };
    const char* places[] = {
        "config/mimeapps.list",
        "config/gnome-mimeapps.list",
        "system-config/mimeapps.list",
        "data/applications/mimeapps.list",
        "system-data/applications/defaults.list",
        "data/applications/mimeinfo.cache",
        "system-data/applications/planted.desktop",
        "data/applications/kde/planted.desktop",
        "data/mime/mime.cache",
        "system-data/mime/aliases",
    };
    for (const auto& kind : kinds) {
        for (const char* place : places) {
            const auto file = home / place;
            const auto kept = file.string() + ".kept";
            fs::create_directories(file.parent_path());
            if (fs::exists(file)) fs::rename(file, kept);
            kind.plant(file);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(HandlerLookup::ask({"has-handler", "mailto"}), HandlerAnswer::refused)
                << kind.name << " " << place;
            EXPECT_EQ(HandlerLookup::ask({"open"}, "mailto:a@example.com"), HandlerAnswer::refused)
                << kind.name << " " << place;
            EXPECT_LT(secondsSince(start), handlerAskingSeconds) << kind.name << " " << place;
            fs::remove(file);
            if (fs::exists(kept)) fs::rename(kept, file);
        }
    }
    // Nothing was started, and with the planted files gone the handler is found again.
    EXPECT_EQ(readText(home / "recorded.txt"), "");
    EXPECT_EQ(HandlerLookup::ask({"has-handler", "mailto"}), HandlerAnswer::yes);
}

TEST(HandlerLookupTest, AHandlerTheBusStartsIsNamedForTheCallerToAskAndNotRun) {
    testsupport::TempDir home;
    testsupport::usePrivateXdgFolders(home.path());
    const auto mark = home / "ran";
    std::ofstream(home / "data/applications/com.example.Mail.desktop")
        << "[Desktop Entry]\nType=Application\nName=Mail\nDBusActivatable=true\nExec=/bin/touch " << mark.string()
        << "\nMimeType=x-scheme-handler/mailto;\n";
    std::ofstream(home / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=com.example.Mail.desktop\n";
    auto run = HandlerLookup::start({"open"}, "mailto:a@example.com");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->finish(), HandlerAnswer::onTheBus);
    EXPECT_EQ(run->output(), "com.example.Mail\n");
    EXPECT_FALSE(fs::exists(mark));
}

TEST(HandlerLookupTest, TheProgramBoundsItsAddressSpaceAndCoreAndEndsAtItsTimeLimit) {
    auto program = handlerLookupProgram();
    ASSERT_TRUE(program);
    // Started by hand with an input that never ends, it waits on it, bounded.
    int input[2] = {-1, -1};
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::execl(program->c_str(), program->c_str(), "open", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    const auto limits = "/proc/" + std::to_string(pid) + "/limits";
    const auto bounded = [&] {
        auto text = readText(limits);
        return std::regex_search(text, std::regex("Max address space +" + std::to_string(handlerLookupAddressSpace))) &&
               std::regex_search(text, std::regex("Max core file size +0 "));
    };
    EXPECT_TRUE(testsupport::waitFor(bounded, 5)) << readText(limits);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(input[1]);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGALRM);
    EXPECT_GE(secondsSince(start), handlerAskingSeconds - 0.5);
}

TEST(HandlerLookupTest, ARunThatDoesNotEndIsEndedAtItsTimeLimitOrWhenKilled) {
    testsupport::TempDir dir;
    auto standIn = dir / "never-answers";
    std::ofstream(standIn) << "#!/bin/sh\nexec sleep 600\n";
    ::chmod(standIn.c_str(), 0700);

    auto start = std::chrono::steady_clock::now();
    auto run = HandlerLookup::start({"has-handler", "mailto"}, {}, std::chrono::milliseconds(300), standIn);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->finish(), HandlerAnswer::overTime);
    EXPECT_LT(secondsSince(start), 3);

    // Quitting does not wait for the limit: a kill from another thread ends the wait at once.
    start = std::chrono::steady_clock::now();
    run = HandlerLookup::start({"make-default", "entry.desktop", "vestagon"}, {}, std::nullopt, standIn);
    ASSERT_TRUE(run);
    std::thread quitting([run] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        run->kill();
    });
    EXPECT_EQ(run->finish(), HandlerAnswer::failed);
    quitting.join();
    EXPECT_LT(secondsSince(start), 3);
}

TEST(HandlerLookupTest, AnOpenWhoseRunNeverAnswersLeavesTheMainThreadTurningAndSaysSoOnItAtTheLimit) {
    testsupport::ensureLiveRuntime();
    testsupport::TempDir dir;
    auto standIn = dir / "never-answers";
    std::ofstream(standIn) << "#!/bin/sh\nexec sleep 600\n";
    ::chmod(standIn.c_str(), 0700);
    ScopedLogCapture log;

    // A timer on the main thread, due well before the run's limit, and the open asked after it.
    const auto start = std::chrono::steady_clock::now();
    std::optional<double> ticked, answeredAt;
    std::optional<bool> answer;
    bool answeredOnTheMainThread = false;
    runtime().loop().schedule(ClockKind::uptime, clockSeconds(ClockKind::uptime) + 0.2,
                              [&] { ticked = secondsSince(start); });
    HandlerLookup::open(
        "https://vestagon.app/vault/setup#one-time-secret",
        [&](bool started) {
            answer = started;
            answeredAt = secondsSince(start);
            answeredOnTheMainThread = runtime().isMainThread();
        },
        std::chrono::milliseconds(2000), standIn);
    const double returned = secondsSince(start);
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }, 10));

    EXPECT_LT(returned, 1.0) << "the open waited for its run";
    ASSERT_TRUE(ticked) << "the main thread's timer never fired";
    EXPECT_LT(*ticked, *answeredAt) << "the timer waited for the run's answer";
    EXPECT_FALSE(*answer);
    EXPECT_GE(*answeredAt, 1.9);
    EXPECT_TRUE(answeredOnTheMainThread);
    EXPECT_TRUE(log.contains("handler lookup: open ended: no answer within its time limit"));
    EXPECT_FALSE(log.contains("one-time-secret"));
}

}  // namespace
}  // namespace platform
