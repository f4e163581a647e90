// A start that finds many e-mail alerts queued in state.json, as a long spell without the service leaves them:
// the program sends them all, each once, while its main thread keeps answering the desktop, its open files
// stay few (also under the usual limit of 1,024), and an unlock made meanwhile is photographed and kept.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "platform/foundation/Files.h"
#include "tests/e2e/CameraDesktop.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::PrivateDesktop;
using testsupport::waitFor;

constexpr char plantedPrefix[] = "A1E27000-7C3D-4E5F-8A9B-";

std::string idOf(int i) {
    char id[40];
    std::snprintf(id, sizeof id, "%s%012X", plantedPrefix, static_cast<unsigned>(i));
    return id;
}

/// `count` resolved unlocks without photos whose alert is queued, the first a day old and each next one a
/// second older.
platform::Json queuedUnlocks(int count) {
    platform::Json events = platform::Json::array();
    const std::time_t aDayAgo = std::time(nullptr) - 86'400;
    for (int i = 0; i < count; ++i) {
        events.push_back({{"id", idOf(i)},
                          {"date", e2e::stateDate(aDayAgo - i)},
                          {"photoFiles", platform::Json::array()},
                          {"alert", "queued"},
                          {"resolved", true}});
    }
    return events;
}

/// The program's open files now; none when it is gone.
std::optional<std::size_t> openFiles(pid_t pid) {
    DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!dir) return std::nullopt;
    std::size_t n = 0;
    while (const dirent* entry = ::readdir(dir)) n += entry->d_name[0] != '.';
    ::closedir(dir);
    return n;
}

/// The soft limit of open files of the programs started while it lives.
class FileLimit {
public:
    explicit FileLimit(std::optional<rlim_t> soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        if (!soft) return;
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(*soft, saved_.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~FileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    FileLimit(const FileLimit&) = delete;
    FileLimit& operator=(const FileLimit&) = delete;

private:
    rlimit saved_{};
};

/// tests/e2e/bus_answers.py asking the program's tray item, from its start until longest().
class MainThreadProbe {
public:
    MainThreadProbe(PrivateDesktop& desktop, const std::string& item) : log_(desktop.home() / "bus-answers.log") {
        fs::remove(log_);
        pid_ = processes_.spawn(
            {"/usr/bin/python3", VESTAGON_SOURCE_DIR "/tests/e2e/bus_answers.py", desktop.sessionBus().address(), item},
            log_);
    }
    /// It has had an answer.
    bool answering(double seconds) const {
        return waitFor([&] { return testsupport::readText(log_).find("longest ") != std::string::npos; }, seconds);
    }
    /// The longest wait for an answer, after the probe is ended; none when it had no answer or lost the item.
    std::optional<double> longest() {
        ::kill(pid_, SIGTERM);
        processes_.finish(pid_, 10);
        const std::string log = testsupport::readText(log_);
        if (log.find("no answer") != std::string::npos) return std::nullopt;
        const auto at = log.rfind("longest ");
        if (at == std::string::npos) return std::nullopt;
        return std::stod(log.substr(at + 8));
    }
    std::string log() const { return testsupport::readText(log_); }

private:
    fs::path log_;
    testsupport::ChildProcesses processes_;
    pid_t pid_ = -1;
};

/// The bus name of the program's tray item, as its latest registration on the status watcher gave it.
std::string trayItem(PrivateDesktop& desktop) {
    const std::string log = desktop.sessionBus().serviceLog(desktop.statusWatcher());
    static const std::regex registration("RegisterStatusNotifierItem \"([^\"]+)\"");
    std::string item;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), registration); it != std::sregex_iterator(); ++it)
        item = (*it)[1];
    return item;
}

/// The unlock in state.json that is none of the planted ones; null when there is none.
platform::Json newUnlock(const platform::Json& state) {
    for (const auto& e : state.value("events", platform::Json::array()))
        if (e.value("id", std::string()).rfind(plantedPrefix, 0) != 0) return e;
    return nullptr;
}

/// How long a scenario watches the program send the planted alerts.
struct Watch {
    /// It waits until the service has them all, for this long at most.
    double allWithin = 0;
    /// It watches this long after the start instead: what reached the service by then went newest first.
    std::optional<double> only;
};

/// The planted unlock's position, newest first; none when the id is not a planted one.
std::optional<int> plantedIndex(const std::string& id) {
    if (id.rfind(plantedPrefix, 0) != 0) return std::nullopt;
    return static_cast<int>(std::stoul(id.substr(sizeof plantedPrefix - 1), nullptr, 16));
}

/// Plants `queued` alerts in a guarded program's state.json and starts it (under `fileLimit` open files): they
/// reach the service, each once, as `watch` says, while the main thread answers within a second, the open
/// files stay few and an unlock made 4 s after the start is kept with its photo.
void sendsThemAll(int queued, std::optional<rlim_t> fileLimit, Watch watch) {
    e2e::CameraDesktop bed;
    if (auto why = bed.missing()) GTEST_SKIP() << *why;
    auto& desktop = bed.desktop;
    auto& program = bed.program;
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    // Guarded, the program refuses SIGTERM: it is killed, as a crash or a power cut would stop it. What the
    // set-up keeps stays; only the history is planted.
    const platform::Json kept = program.state().value_or(platform::Json::object());
    ASSERT_TRUE(program.guarded()) << kept.dump();
    ASSERT_TRUE(program.stop(SIGKILL, 5)) << program.log();
    auto& service = desktop.service();

    {
        platform::Json state = kept;
        state["events"] = queuedUnlocks(queued);
        ASSERT_TRUE(platform::writeFileAtomically(desktop.dataFolder() / "state.json", platform::dump(state)));
        const std::size_t before = service.answeredCount("/api/alert");

        const auto started = Clock::now();
        {
            FileLimit limit(fileLimit);
            ASSERT_TRUE(program.start({"--login-item"}, 60)) << program.failure();
        }
        MainThreadProbe probe(desktop, trayItem(desktop));
        ASSERT_TRUE(probe.answering(20)) << probe.log();

        // An unlock 4 s after the start, photographed while the queue goes out.
        std::size_t mostFiles = 0;
        auto sample = [&] {
            if (auto n = openFiles(program.pid())) mostFiles = std::max(mostFiles, *n);
        };
        waitFor(
            [&] {
                sample();
                return Clock::now() - started >= std::chrono::seconds(4);
            },
            10);
        ASSERT_TRUE(program.unlockAnew()) << program.failure();

        // The planted alerts reach the service (every one, or as many as the watch allows), while the program
        // runs and its open files stay few.
        const bool allSent = waitFor(
            [&] {
                sample();
                if (watch.only)
                    return !program.running() || Clock::now() - started >= std::chrono::duration<double>(*watch.only);
                return !program.running() ||
                       service.answeredCount("/api/alert") >= before + static_cast<std::size_t>(queued);
            },
            watch.only ? *watch.only + 5 : watch.allWithin);
        const double sendingTime = std::chrono::duration<double>(Clock::now() - started).count();
        ASSERT_TRUE(program.running()) << program.log().substr(0, 8000);
        ASSERT_TRUE(allSent) << service.answeredCount("/api/alert") - before << " of " << queued << " sent\n"
                             << program.log().substr(0, 8000);
        const auto longest = probe.longest();
        std::map<std::string, int> alerted;
        auto count = [&] {
            alerted.clear();
            for (const auto& request : service.requests("/api/alert"))
                if (auto id = request.header("X-Vestagon-Alert"); id && plantedIndex(*id)) ++alerted[*id];
            return alerted.size() >= static_cast<std::size_t>(queued);
        };
        count();
        std::cout << "figure: " << queued << " queued alerts"
                  << (fileLimit ? " under " + std::to_string(*fileLimit) + " open files" : std::string()) << ": "
                  << (watch.only ? std::to_string(alerted.size()) + " sent in the first " : std::string("all sent "))
                  << sendingTime << " s after the start; longest wait for the main thread " << longest.value_or(-1)
                  << " s; at most " << mostFiles << " open files\n";
        ASSERT_TRUE(longest) << probe.log();
        EXPECT_LT(*longest, 1.0) << "the main thread kept the desktop waiting";
        EXPECT_LT(mostFiles, 256u) << "the uploads held their files and connections open together";

        // Each once. (The count above may hold the new unlock's own alert: the last planted one may still be on
        // its way.)
        if (watch.only) {
            // Newest first: what arrived is the newest ones, give or take those on their way meanwhile.
            EXPECT_GT(alerted.size(), 500u) << "the queue hardly moved";
            for (const auto& [id, times] : alerted)
                EXPECT_LT(*plantedIndex(id), static_cast<int>(alerted.size()) + 512) << id << " went before newer ones";
        } else {
            for (int tries = 0; tries < 30 && !count(); ++tries) std::this_thread::sleep_for(std::chrono::seconds(1));
            EXPECT_EQ(alerted.size(), static_cast<std::size_t>(queued));
        }
        const auto twice = std::find_if(alerted.begin(), alerted.end(), [](const auto& a) { return a.second != 1; });
        EXPECT_EQ(twice, alerted.end()) << twice->first << " sent " << twice->second << " times";

        // The unlock made meanwhile is kept, with its photo on disk.
        ASSERT_TRUE(program.waitForState(
            [](const platform::Json& s) { return !newUnlock(s).value("photoFiles", platform::Json::array()).empty(); },
            60))
            << program.log().substr(0, 8000);
        const auto unlock = newUnlock(*program.state());
        for (const auto& photo : unlock["photoFiles"])
            EXPECT_TRUE(fs::is_regular_file(desktop.dataFolder() / "photos" / photo.get<std::string>())) << photo;
        ASSERT_TRUE(program.stop(SIGKILL, 5)) << program.log();
    }
}

TEST(QueuedAlertsTest, TwoThousandQueuedUnderTheUsualLimitOf1024OpenFilesGoEachOnceWhileTheGuardAnswers) {
    sendsThemAll(2'000, 1'024, {.allWithin = 120, .only = std::nullopt});
}

// Sending them all takes the sanitizer build about half an hour: here the first 40 s are watched, from the start
// through the unlock to the steady sending; the next test, which bench/e2e/run.sh runs on the release build,
// waits for them all.
TEST(QueuedAlertsTest, AHundredThousandQueuedGoNewestFirstWhileTheGuardAnswers) {
    sendsThemAll(100'000, std::nullopt, {.only = 40});
}

TEST(QueuedAlertsTest, DISABLED_AHundredThousandQueuedGoEachOnceWhileTheGuardAnswers) {
    sendsThemAll(100'000, std::nullopt, {.allWithin = 1800, .only = std::nullopt});
}

}  // namespace
