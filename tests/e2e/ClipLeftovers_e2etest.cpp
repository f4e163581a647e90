// A kill during an unlock's clip, with the camera stand-in: while the clip records, and at the moment its
// conversion has written its file, before the program hears of it. After the next start the photos folder holds
// no file that no unlock names and the runtime folder no raw movie, and the unlock, confirmed in the history,
// leaves none of its files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Files.h"
#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/CameraStandIn.h"
#include "tests/support/ChildProcesses.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::readText;
using testsupport::waitFor;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::string> rawClipsIn(const fs::path& folder) {
    std::vector<std::string> raw;
    for (auto& name : namesIn(folder))
        if (name.starts_with("clip-") && name.ends_with(".mov")) raw.push_back(std::move(name));
    return raw;
}

/// The files in `photos` that no unlock in `state` names.
std::set<std::string> unnamedIn(const fs::path& photos, const platform::Json& state) {
    std::set<std::string> left;
    for (auto& name : namesIn(photos)) left.insert(std::move(name));
    for (const auto& e : state.value("events", platform::Json::array())) {
        for (const char* list : {"photoFiles", "openingPhotos", "openingClips"})
            for (const auto& name : e.value(list, platform::Json::array()))
                if (name.is_string()) left.erase(name.get<std::string>());
        if (e.value("videoFile", platform::Json()).is_string()) left.erase(e["videoFile"].get<std::string>());
    }
    return left;
}

std::string listed(const std::set<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += " " + name;
    return text;
}

/// A field of /proc/<pid>/stat after the command: 0 the state, 1 the parent; empty when the process is gone.
std::string statField(pid_t pid, int field) {
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream rest(stat.substr(close + 1));
    std::string value;
    for (int i = 0; i <= field && rest >> value; ++i) {
    }
    return value;
}

/// The clip writer the program runs now in `mode` ("record", "export"), by its process id.
std::optional<pid_t> clipWriter(pid_t program, const std::string& mode) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(program) + "/task", error)) {
        std::istringstream children(readText(task.path() / "children"));
        for (pid_t child = 0; children >> child;) {
            // The kernel keeps a command's first 15 characters; its words are separated by NULs.
            if (!readText("/proc/" + std::to_string(child) + "/comm").starts_with("vestagon-clip-w")) continue;
            const std::string command = readText("/proc/" + std::to_string(child) + "/cmdline");
            const auto second = command.find('\0');
            if (second != std::string::npos && command.compare(second + 1, mode.size() + 1, mode + '\0') == 0)
                return child;
        }
    }
    return std::nullopt;
}

/// Looks for the writer as often as the machine allows: a conversion may take a tenth of a second.
std::optional<pid_t> clipWriterSoon(pid_t program, const std::string& mode, double seconds) {
    std::optional<pid_t> writer;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!(writer = clipWriter(program, mode)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    return writer;
}

/// Holds the program at the moment its clip's conversion has written its file: the conversion's writer is
/// stopped, then the program, and the writer let go to write its file and end, which the stopped program can't
/// hear of. False when the program reaped the writer before it was stopped: the moment had passed.
bool holdAsTheConversionEnds(GuardedProgram& program, pid_t writer) {
    if (::kill(writer, SIGSTOP) != 0 || !program.signal(SIGSTOP)) {
        program.signal(SIGCONT);
        return false;
    }
    if (statField(writer, 1) != std::to_string(program.pid())) {
        ::kill(writer, SIGCONT);
        program.signal(SIGCONT);
        return false;
    }
    ::kill(writer, SIGCONT);
    // Ended and not reaped: the file is written and the program has not heard of it.
    return waitFor([&] { return statField(writer, 0) == "Z"; }, 60);
}

/// The unlock's id the newest pending check-in names.
std::string newestPending(PrivateDesktop& desktop) {
    const auto pending = desktop.service().requests("/api/watch/pending");
    return pending.empty() ? std::string() : e2e::upper(e2e::jsonBody(pending.back()).value("eventId", std::string()));
}

/// Sets one key of the program's settings, while it is not running.
void setSetting(const PrivateDesktop& desktop, const std::string& key, const platform::Json& value) {
    const auto file = desktop.configFolder() / "com.quorix.vestagon.json";
    auto settings = platform::parseJson(readText(file)).value_or(platform::Json::object());
    settings[key] = value;
    ASSERT_TRUE(platform::writeFileAtomically(file, platform::dump(settings)).ok());
}

/// The push button whose accessible name starts with `prefix`, as the program's tree names it; empty when none
/// shows within `seconds`.
std::string buttonStartingWith(const GuardedProgram& program, const std::string& prefix, double seconds = 20) {
    std::string name;
    waitFor(
        [&] {
            std::istringstream lines(program.tree());
            for (std::string line; std::getline(lines, line);)
                if (auto at = line.find("push button: " + prefix); at != std::string::npos) {
                    name = line.substr(at + 13);
                    return true;
                }
            return false;
        },
        seconds);
    return name;
}

TEST(ClipLeftoversTest, AKillDuringAClipLeavesNoFileNoUnlockNamesAfterTheNextStartAndConfirmingTakesAllOfIt) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    if (auto why = testsupport::CameraStandIn::missing()) GTEST_SKIP() << *why;
    testsupport::CameraStandIn camera(desktop.home());
    GuardedProgram program(desktop);
    program.useCamera(camera);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    const fs::path runtime = desktop.home() / "run" / "Vestagon";
    const fs::path photos = desktop.dataFolder() / "photos";

    struct Moment {
        const char* name;
        const char* writer;  // the clip writer's mode the kill waits for
        bool held;           // the program is held as that writer ends
    };
    const Moment moments[] = {
        {"while its clip records", "record", false},
        {"as its clip's conversion has written its file", "export", true},
    };
    std::string id;
    for (const auto& moment : moments) {
        // A conversion over before it could be held is tried again with the next unlock.
        bool killed = false;
        for (int attempt = 0; attempt < 4 && !killed; ++attempt) {
            const auto pending = desktop.service().requests("/api/watch/pending").size();
            ASSERT_TRUE(program.unlockAnew()) << moment.name << ": " << program.failure();
            ASSERT_TRUE(desktop.service().waitForRequests("/api/watch/pending", pending + 1, std::chrono::seconds(20)))
                << program.log();
            ASSERT_TRUE(waitFor([&] { return clipWriter(program.pid(), "record").has_value(); }, 40))
                << moment.name << ": no clip recorded\n"
                << program.log() << "\n"
                << camera.log();
            id = newestPending(desktop);
            const auto writer = clipWriterSoon(program.pid(), moment.writer, 40);
            ASSERT_TRUE(writer) << moment.name << ": no clip writer to " << moment.writer << "\n" << program.log();
            if (moment.held && !holdAsTheConversionEnds(program, *writer)) {
                std::cout << "[ note     ] the conversion ended before it could be held; another unlock\n";
                ASSERT_TRUE(program.capturesOver()) << program.failure();
                continue;
            }
            if (!moment.held) {
                ASSERT_TRUE(waitFor([&] { return !rawClipsIn(runtime).empty(); }, 20)) << moment.name;
            }
            ASSERT_TRUE(program.stop(SIGKILL, 5)) << moment.name;
            killed = true;
            // What the kill left: the raw movie, and the conversion's file when it was written.
            std::string clips;
            for (const auto& name : namesIn(photos))
                if (name.starts_with(id + "-video")) clips += " " + name;
            std::cout << "[ note     ] killed " << moment.name << ": left" << clips << " and "
                      << rawClipsIn(runtime).size() << " raw movies\n";
            EXPECT_FALSE(rawClipsIn(runtime).empty()) << moment.name;
            EXPECT_EQ(!clips.empty(), moment.held) << moment.name << ":" << clips;
            // A writer of the killed program ends by itself once the program's end of its socket closes.
            if (!waitFor([&] { return statField(*writer, 0).empty() || statField(*writer, 0) == "Z"; }, 20))
                ::kill(*writer, SIGKILL);
        }
        ASSERT_TRUE(killed) << moment.name << ": every conversion ended before it could be held";

        // The owner reads the history in the advanced view; set while the program is not running.
        ASSERT_NO_FATAL_FAILURE(setSetting(desktop, "ui.viewMode", "advanced"));
        ASSERT_TRUE(program.start()) << moment.name << ": " << program.failure();
        std::set<std::string> left;
        EXPECT_TRUE(program.waitForState(
            [&](const platform::Json& s) {
                left = unnamedIn(photos, s);
                return left.empty();
            },
            20))
            << moment.name << ": named by no unlock:" << listed(left) << "\n"
            << program.log();
        EXPECT_TRUE(waitFor([&] { return rawClipsIn(runtime).empty(); }, 10))
            << moment.name << ": the raw movie is still there";
    }

    // The newest unlock, the last one killed, confirmed in the history: none of its files stays.
    ASSERT_TRUE(program.trayClick("Settings…")) << program.failure();
    const std::string unlocks = buttonStartingWith(program, "Unlocks");
    ASSERT_TRUE(!unlocks.empty() && program.press(unlocks) && program.proveForHistory()) << program.failure();
    ASSERT_TRUE(program.press("That was me…") && program.press("Yes, delete these photos")) << program.failure();
    ASSERT_TRUE(program.waitForState([&](const platform::Json& s) { return e2e::unlockIn(s, id).is_null(); }, 20))
        << program.state().value_or(nullptr).dump();
    std::set<std::string> ofIt;
    for (auto& name : namesIn(photos))
        if (name.starts_with(id)) ofIt.insert(std::move(name));
    EXPECT_TRUE(ofIt.empty()) << "left after it was confirmed:" << listed(ofIt);
}

}  // namespace
