// A quit in the middle of long work: the system's quit (logind's PrepareForShutdown, and a SIGTERM from the
// user's service manager) ends the guarded program at once and cleanly, under the sanitizers, and nothing runs
// on into what exit() destroys. During the file watch's baseline of a large watched folder, the baseline stops
// at its next item and the watch's queue is joined before the runtime goes. During an unlock's capture with the
// camera stand-in, while the burst takes its photos or while the clip after it records, the stream is stopped
// and the clip's writer ended before the runtime goes, and no clip is left half made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Kestrane/extras/SecurityScopedBookmarks.h"
#include "Kestrane/extras/WatchList.h"
#include "platform/media/MovieProbe.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/CameraStandIn.h"
#include "tests/support/LogindMock.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::waitFor;

// Enough items that the baseline of them lasts many times as long as the quit, in any build.
constexpr int kItems = 300'000;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// A folder of `count` empty files, made as a downloads folder fills.
void fillFolder(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const auto path = folder / ("item-" + std::to_string(i) + ".bin");
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path;
        ::close(fd);
    }
}

std::string withoutLeakReport() {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    return std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
}

/// The system's two quits as the program meets them. Made before the program starts, whose environment it sets.
struct SystemQuits {
    struct Quit {
        const char* name;
        std::function<bool()> ask;
    };

    SystemQuits(PrivateDesktop& desktop, GuardedProgram& program)
        : logind(desktop.systemBus().address(), "e2e-quit-logind"),
          all{{"logind's PrepareForShutdown",
               [this, &program] {
                   // The system bus opens in the background: a shut-down announced before the program listens
                   // is not the one this test is about.
                   return waitFor(
                              [&] {
                                  return program.log().find("power: listening for sleep and shut-down") !=
                                         std::string::npos;
                              },
                              30) &&
                          logind.emitSignal("PrepareForShutdown", true).empty();
               }},
              {"a SIGTERM from the service manager", [&program] { return program.signal(SIGTERM); }}} {}

    // The test plays the user's service manager: its SIGTERM is the system's, as at a logout.
    testsupport::ScopedEnv manager{"MANAGERPID", std::to_string(::getpid())};
    // The sanitizers still report any use of freed memory, but not the leaks of the desktop's libraries, whose
    // report would set the exit status.
    testsupport::ScopedEnv noLeakReport{"ASAN_OPTIONS", withoutLeakReport()};
    testsupport::LogindMock logind;
    const std::vector<Quit> all;
};

// The quit's own waits (the unlock's report, its hand-offs and the check-ins it lets leave) end by themselves:
// the delegate replies after 10 s at most, and the check-in watch gets 5 s more for its outbox.
constexpr double quitWaitsBound = 10.0 + 5.0;

/// The quit's own waits as the program's log tells them, in seconds; none when it does not.
std::optional<double> quitWaits(const std::string& log) {
    const std::string said = "quit: its waits took ";
    const auto at = log.find(said);
    if (at == std::string::npos) return std::nullopt;
    return std::stod(log.substr(at + said.size())) / 1000.0;
}

/// Asks the program to quit and waits for its end, with status 0, after "quit: stopped" and without a
/// sanitizer's report. Its own waits stay within their bound, and all else (the request reaching the program and
/// the end after the waits, where the work under way is stopped) takes a second or two. The program's log.
std::string expectQuickCleanEnd(GuardedProgram& program, const SystemQuits::Quit& quit, const std::string& during) {
    const std::string name = std::string(quit.name) + " " + during;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(quit.ask()) << name;
    const auto status = program.exited(30);
    const double took = secondsSince(asked);
    const auto log = program.log();
    if (!status) {
        ADD_FAILURE() << name << ": still running\n" << log;
        return log;
    }
    EXPECT_EQ(*status, 0) << name << "\n" << log;
    EXPECT_NE(log.find("quit: stopped"), std::string::npos) << name << "\n" << log;
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << name << "\n" << log;
    EXPECT_EQ(log.find("runtime error:"), std::string::npos) << name << "\n" << log;
    const auto waits = quitWaits(log);
    EXPECT_TRUE(waits) << name << ": the log does not say how long the quit's waits took\n" << log;
    EXPECT_LT(waits.value_or(took), quitWaitsBound) << name << "\n" << log;
    // A second or two; the sanitizers on a busy machine take up to twice that.
    EXPECT_LT(took - waits.value_or(0), 5.0) << name << "\n" << log;
    std::cout << "[ figure   ] " << name << " -> exit: " << took << " s, of which the quit's own waits "
              << waits.value_or(0) << " s\n";
    return log;
}

TEST(QuitMidWorkTest, TheSystemsQuitDuringALargeFoldersBaselineEndsTheProgramAtOnceAndCleanly) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    ASSERT_TRUE(program.stop(SIGKILL, 5).has_value());

    // The owner watches a large folder; the watch list is read at start.
    const auto folder = desktop.home() / "Downloads";
    ASSERT_NO_FATAL_FAILURE(fillFolder(folder, kItems));
    {
        vestagon::WatchList list(desktop.dataFolder() / "watch-list.json", std::nullopt,
                                 std::make_shared<vestagon::SecurityScopedBookmarks>());
        ASSERT_EQ(list.addFileOrFolder(fs::canonical(folder).string()), std::nullopt);
    }
    SystemQuits quits(desktop, program);
    const std::string during = "during a baseline of " + std::to_string(kItems) + " items";
    for (const auto& quit : quits.all) {
        ASSERT_TRUE(program.start()) << quit.name << ": " << program.failure();
        ASSERT_TRUE(waitFor(
            [&] { return program.log().find("watch: a watched folder's baseline begins") != std::string::npos; }, 60))
            << quit.name << "\n"
            << program.log();
        const auto log = expectQuickCleanEnd(program, quit, during);
        EXPECT_NE(log.find("watch: a watched folder's baseline stopped after"), std::string::npos)
            << quit.name << ": the quit did not come during the baseline\n"
            << log;
    }
}

/// The names in `folder` that start with `prefix` and end with `suffix`.
std::vector<std::string> namesIn(const fs::path& folder, const std::string& prefix, const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        auto name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(suffix)) names.push_back(std::move(name));
    }
    return names;
}

/// A clip writer runs as a child of the process `pid` (the kernel keeps a command's first 15 characters).
bool clipWriterRuns(pid_t pid) {
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::istringstream children(testsupport::readText(task.path() / "children"));
        for (std::string child; children >> child;)
            if (testsupport::readText("/proc/" + child + "/comm").starts_with("vestagon-clip-w")) return true;
    }
    return false;
}

/// The clips state.json names as the unlocks'.
std::set<std::string> clipsNamed(const platform::Json& state) {
    std::set<std::string> names;
    for (const auto& event : state.value("events", platform::Json::array()))
        if (event.value("videoFile", platform::Json()).is_string()) names.insert(event["videoFile"].get<std::string>());
    return names;
}

TEST(QuitMidWorkTest, TheSystemsQuitDuringAnUnlocksPhotosOrItsClipEndsTheProgramAtOnceAndCleanly) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    if (auto why = testsupport::CameraStandIn::missing()) GTEST_SKIP() << *why;
    testsupport::CameraStandIn camera(desktop.home());
    GuardedProgram program(desktop);
    SystemQuits quits(desktop, program);
    program.useCamera(camera);  // after the sanitizer's options are set: the stand-in's start adds to them
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    const fs::path temporary = desktop.home() / "run" / "Vestagon";
    const fs::path photos = desktop.dataFolder() / "photos";
    struct Moment {
        const char* name;
        double darkFor;
        std::function<bool()> reached;
        bool clip;
    } moments[] = {
        // Dark frames only: the burst asks for photo after photo, for seconds, in search of one that shows someone.
        {"while the burst takes its photos", 600,
         [&] { return program.bursting() && program.log().find(":capture camera started in ") != std::string::npos; },
         false},
        // The clip follows the burst, written by a clip writer of its own.
        {"while the clip records", 0, [&] { return !program.bursting() && clipWriterRuns(program.pid()); }, true},
    };
    for (const auto& moment : moments) {
        for (const auto& quit : quits.all) {
            const std::string name = std::string(quit.name) + " " + moment.name;
            camera.set({.darkFor = moment.darkFor});
            if (!program.running()) {
                ASSERT_TRUE(program.start()) << name << ": " << program.failure();
            }
            ASSERT_TRUE(program.unlockAnew()) << name << ": " << program.failure();
            ASSERT_TRUE(waitFor(moment.reached, 30)) << name << "\n" << program.log() << "\n" << camera.log();
            const auto log = expectQuickCleanEnd(program, quit, moment.name);

            // As the runtime ended, the camera's stream was still on, and so was the clip, unless its 5 s ran out
            // during the quit's own waits.
            const auto ended = log.find("camera: ended with the runtime in ");
            const std::string line = ended == std::string::npos ? "" : log.substr(ended, log.find('\n', ended) - ended);
            EXPECT_NE(line.find("stream 1"), std::string::npos) << name << ": " << line << "\n" << log;
            if (moment.clip) {
                EXPECT_TRUE(line.find("recording 1") != std::string::npos ||
                            log.find(":capture clip recording ended") != std::string::npos)
                    << name << ": no clip was recorded\n"
                    << log;
            } else {
                EXPECT_NE(line.find("recording 0"), std::string::npos) << name << ": " << line;
            }
            std::cout << "[ figure   ] " << name << ": " << line << "\n";

            // The stream was stopped before the program went. No clip is left half made: no raw movie, and a clip
            // in the photos folder only when it is whole and its unlock's.
            EXPECT_FALSE(camera.streaming()) << name << "\n" << camera.log();
            EXPECT_TRUE(namesIn(temporary, "clip-", ".mov").empty()) << name;
            const auto named = clipsNamed(program.state().value_or(platform::Json::object()));
            for (const auto& clip : namesIn(photos, "", ".mp4")) {
                EXPECT_TRUE(named.count(clip)) << name << ": " << clip << " is no unlock's clip";
                const auto movie = platform::probeMovie(photos / clip);
                EXPECT_TRUE(movie && movie->decodedCleanly) << name << ": " << clip << " is not whole";
            }
        }
    }
}

}  // namespace
