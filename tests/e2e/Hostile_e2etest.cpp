// The real program against hostile local input and a failing service: files that claim gibibytes in place of
// every file it and the widget host read, floods of links on the session bus around an unlock, a data folder
// that cannot be written, and vault uploads the service fails.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "platform/foundation/Files.h"
#include "platform/foundation/ISO8601.h"
#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/CameraStandIn.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::readText;
using testsupport::waitFor;

constexpr std::uintmax_t sparseSize = std::uintmax_t{64} << 30;

/// The regular files below `folder`, links not followed.
std::vector<fs::path> filesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && !it->is_symlink()) files.push_back(it->path());
    return files;
}

/// Locks and unlocks the session as a new unlock; the unlock's id from its pending check-in (each wait
/// `seconds` at most), and the wall clock when the unlock signal was sent.
std::pair<std::string, platform::Date> unlockAnew(PrivateDesktop& desktop, GuardedProgram& program,
                                                  double seconds = 60) {
    auto& service = desktop.service();
    const auto before = service.requests("/api/watch/pending").size();
    if (!program.unlockAnew(seconds)) return {};
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
    if (!service.waitForRequests("/api/watch/pending", before + 1, wait)) return {};
    return {e2e::jsonBody(service.requests("/api/watch/pending")[before]).value("eventId", std::string()),
            program.unlockSent()};
}

/// How many lines of `log` hold `text`.
int linesWith(const std::string& log, const std::string& text) {
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
    return n;
}

/// The date state.json gives the unlock, once it holds it.
std::optional<platform::Date> unlockDate(GuardedProgram& program, const std::string& eventId) {
    std::optional<platform::Date> date;
    (void)program.waitForState(
        [&](const platform::Json& s) {
            const auto unlock = e2e::unlockIn(s, eventId);
            if (unlock.is_null()) return false;
            date = platform::parseISO8601(unlock.value("date", std::string()));
            return true;
        },
        60);
    return date;
}

/// A desktop with the program on it, run once to guarded and then killed, so that a test can change its
/// files before the next start.
struct FirstRunDone {
    PrivateDesktop desktop{{.x11 = true, .accessibility = true}};
    GuardedProgram program{desktop};

    /// Why it can't be had; none when the first run is over.
    std::optional<std::string> missing() {
        if (auto why = GuardedProgram::missing(desktop)) return why;
        if (!program.startGuarded() || !program.stop(SIGKILL, 5)) return "the first run failed: " + program.failure();
        return std::nullopt;
    }
};

TEST(HostileTest, FilesClaimingGibibytesInPlaceOfEveryFileReadStopNeitherTheProgramNorTheWidgetHost) {
    FirstRunDone run;
    if (auto why = run.missing()) GTEST_SKIP() << *why;
    auto& desktop = run.desktop;
    auto& program = run.program;

    // Every file of the data and settings folders, the Info file, and the lists a start looks for become
    // 64 GiB that take no disk space; a read that trusted the size would ask for all of it.
    auto files = filesBelow(desktop.dataFolder());
    for (auto& file : filesBelow(desktop.configFolder())) files.push_back(file);
    for (const char* name : {"unlock-log.json", "watch-list.json", "transfers/vestagon.alerts/task-1.json"})
        files.push_back(desktop.dataFolder() / name);
    files.push_back(desktop.infoFile());
    for (const auto& file : files) {
        fs::create_directories(file.parent_path());
        if (!fs::exists(file)) {
            ASSERT_TRUE(platform::writeFileAtomically(file, std::string_view("{}")));
        }
        fs::resize_file(file, sparseSize);
    }

    for (int start = 1; start <= 2; ++start) {
        ASSERT_TRUE(program.start()) << "start " << start << ": " << program.failure() << program.log();
        // Every file a start reads has been read once the launch is over.
        EXPECT_TRUE(waitFor([&] { return program.log().find("launch: finished") != std::string::npos; }, 60))
            << "start " << start << ": " << program.log();
        EXPECT_TRUE(program.running()) << "start " << start << ": " << program.log();
        ASSERT_TRUE(program.stop(SIGKILL, 5).has_value());
    }
    testsupport::ChildProcesses host;
    const auto texts = desktop.home() / "widget-texts.txt";
    const auto hostLog = desktop.home() / "widget-host.log";
    pid_t widgets = host.spawn(
        {VESTAGON_WIDGETS_DIR "/vestagon-widgets", "--family", "small", "--texts", texts.string()}, hostLog);
    EXPECT_TRUE(waitFor([&] { return !readText(texts).empty(); }, 30)) << readText(hostLog);
    ASSERT_EQ(::kill(widgets, SIGTERM), 0);
    EXPECT_EQ(host.finish(widgets, 20), 0) << readText(hostLog);

    // Nothing crashed, so no crash report waits for the next start; each file was refused unread and
    // either kept aside (its reader does so at once) or left as it was until its next save.
    EXPECT_EQ(program.log().find("bad_alloc"), std::string::npos) << program.log();
    // (The crash handler keeps an empty report open while the program runs; a killed run leaves it empty.)
    for (const auto& report : filesBelow(desktop.dataFolder() / "crashes")) {
        if (fs::file_size(report) > 0) {
            EXPECT_NE(std::find(files.begin(), files.end(), report), files.end())
                << "a crash report: " << report << "\n"
                << readText(report).substr(0, 3000);
        }
    }
    for (const char* kept : {"state.json", "com.quorix.vestagon.json"}) {
        const auto file = std::string(kept) == "state.json" ? desktop.dataFolder() / kept
                                                            : desktop.configFolder() / kept;
        EXPECT_FALSE(fs::exists(file) && fs::file_size(file) == sparseSize) << kept << " was not kept aside";
    }
    for (const auto& file : files) {
        if (fs::exists(file)) {
            EXPECT_TRUE(fs::file_size(file) == sparseSize || fs::file_size(file) < (1u << 20)) << file;
        }
    }
}

TEST(HostileTest, FloodsOfLinksOnTheBusNeitherHoldTheGuardNorMoveAnUnlocksTime) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();

    std::vector<std::string> forged;
    for (int i = 0; i < 16; ++i) forged.push_back("vestagon://signed-in?t=forged&s=forged-{n}-" + std::to_string(i));
    struct Case {
        const char* name;
        int calls;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"20,000 calls of one link", 20'000, {"vestagon://open"}},
        {"2,000 calls of 16 forged sign-in links", 2'000, forged},
    };
    for (const auto& c : cases) {
        testsupport::ChildProcesses flood;
        std::vector<std::string> argv{"/usr/bin/python3", VESTAGON_SOURCE_DIR "/tests/e2e/bus_flood.py",
                                      std::to_string(c.calls)};
        argv.insert(argv.end(), c.links.begin(), c.links.end());
        const int batchesBefore = linesWith(program.log(), " links handed over, ");
        pid_t sender = flood.spawn(argv, desktop.home() / "flood.log");
        // The unlock comes once the flood reaches the program: it hands the first links over.
        ASSERT_TRUE(waitFor([&] { return linesWith(program.log(), " links handed over, ") > batchesBefore; }, 30))
            << c.name << "\n"
            << program.log();
        auto [eventId, sent] = unlockAnew(desktop, program);
        ASSERT_FALSE(eventId.empty()) << c.name << "\n" << program.log();
        auto date = unlockDate(program, eventId);
        ASSERT_TRUE(date) << c.name;
        // state.json keeps whole seconds: the recorded second is the one the signal was sent in, or the next.
        EXPECT_GE(date->secondsSince2001, std::floor(sent.secondsSince2001) - 0.001) << c.name;
        EXPECT_LE(date->since(sent), 1.0) << c.name << ": recorded " << date->since(sent) << " s after its signal";
        EXPECT_EQ(flood.finish(sender, 120), 0) << c.name << readText(desktop.home() / "flood.log");
        EXPECT_TRUE(program.running()) << c.name;
        // The unlock's guarded window is up before the next flood.
        ASSERT_TRUE(program.find("push button", "Owner? Enter Vestagon PIN", 60)) << program.failure();
    }
}

TEST(HostileTest, AReadOnlyDataFolderStillSendsTheCheckInAndTheAlertAndSavesOnceWritableAgain) {
    if (testsupport::commandOutput("/usr/bin/unshare -m /bin/true 2>/dev/null && echo ok") != "ok\n")
        GTEST_SKIP() << "no mount namespaces here: the folders cannot be made read-only for the program alone";
    FirstRunDone run;
    if (auto why = run.missing()) GTEST_SKIP() << *why;
    auto& desktop = run.desktop;
    auto& program = run.program;

    // The next start runs in a mount namespace of its own in which both folders are read-only (the tests run
    // as root, whom a folder's mode does not stop).
    const auto wrapper = desktop.home() / "read-only-start.sh";
    const char* chosen = std::getenv("VESTAGON_E2E_PROGRAM");
    const std::string binary = chosen && *chosen ? chosen : VESTAGON_BINARY_DIR "/Kestrane/app/Vestagon";
    ASSERT_TRUE(platform::writeFileAtomically(
        wrapper,
        "#!/bin/sh\nexec /usr/bin/unshare -m --propagation private /bin/sh -c "
        "'mount --bind -o ro \"$1\" \"$1\" && mount --bind -o ro \"$2\" \"$2\" && shift 2 && exec \"$@\"' "
        "sh " +
            testsupport::shellQuoted(desktop.dataFolder().string()) + " " +
            testsupport::shellQuoted(desktop.configFolder().string()) + " " + testsupport::shellQuoted(binary) +
            " \"$@\"\n"));
    fs::permissions(wrapper, fs::perms::owner_all);
    {
        testsupport::ScopedEnv readOnly("VESTAGON_E2E_PROGRAM", wrapper.string());
        ASSERT_TRUE(program.start()) << program.failure() << program.log();
    }
    const auto settings = desktop.configFolder() / "com.quorix.vestagon.json";
    const auto settingsBefore = readText(settings);
    const auto stateBefore = readText(desktop.dataFolder() / "state.json");

    // The intruder's unlock reaches the service all the same: the check-in at once, the alert after its wait.
    auto [eventId, sent] = unlockAnew(desktop, program);
    ASSERT_FALSE(eventId.empty()) << program.log();
    ASSERT_TRUE(desktop.service().waitForRequests("/api/alert", 1, std::chrono::seconds(90))) << program.log();
    EXPECT_EQ(desktop.service().requests("/api/alert").front().header("X-Vestagon-Alert"), e2e::upper(eventId));
    EXPECT_EQ(readText(settings), settingsBefore);
    EXPECT_EQ(readText(desktop.dataFolder() / "state.json"), stateBefore);
    // Each settings suite says once that it could not be written, however often it was changed.
    EXPECT_LE(linesWith(program.log(), "it is tried again until it is"), 2) << program.log();

    // Writable again: what the settings held only in memory reaches the file at the next attempt, a minute
    // at most, without anything else happening.
    for (const auto& folder : {desktop.dataFolder(), desktop.configFolder()})
        ASSERT_EQ(desktop.run("/usr/bin/nsenter -t " + std::to_string(program.pid()) + " -m umount " +
                              testsupport::shellQuoted(folder.string()) + " && echo ok"),
                  "ok\n");
    EXPECT_TRUE(waitFor([&] { return readText(settings) != settingsBefore; }, 75)) << program.log();
    EXPECT_TRUE(waitFor([&] { return program.log().find("saved after") != std::string::npos; }, 5)) << program.log();
}

TEST(HostileTest, VaultUploadsTheServiceFailedArriveLaterWithoutAnActivationAndEachFailureIsLogged) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    testsupport::CameraStandIn camera{desktop.home()};
    GuardedProgram program(desktop);
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    if (auto why = testsupport::CameraStandIn::missing()) GTEST_SKIP() << *why;
    program.useCamera(camera);
    auto& service = desktop.service();
    ASSERT_TRUE(platform::writeFileAtomically(desktop.configFolder() / "com.quorix.vestagon.json",
                                              std::string_view(R"({"vault.setupStarted": true})")));
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    ASSERT_TRUE(program.finishVaultSetup()) << program.failure();

    struct Case {
        const char* name;
        testsupport::FakeWebService::Script script;
        const char* logged;
        double savedWithin;  // seconds: the failure, the wait before the next round, and the round
    };
    // A drip: the head of a success at once, then its body a byte a second, slower than the request's limit
    // (60 s and the upload's size at 32 KiB/s); the upload times out and is not counted as saved.
    const Case cases[] = {
        {"an answer of HTTP 500", {.status = 500, .times = 0}, "an upload was answered HTTP 500", 120},
        {"a connection closed unanswered", {.dropConnection = true, .times = 0}, "an upload had no answer", 120},
        {"an answer dripped a byte a second",
         {.status = 200, .body = std::string(400, ' ') + "{}", .dripSeconds = 1, .times = 0},
         "an upload had no answer (NSURLErrorDomain -1001)",
         300},
    };
    for (const auto& c : cases) {
        // Every upload of this unlock fails; then the service is well again, and nothing else happens: no
        // launch, activation or wake.
        service.script("POST", "/api/vault/upload", c.script);
        const auto tried = service.requests("/api/vault/upload").size();
        const auto saved = service.answeredCount("/api/vault/upload", 200);
        const int loggedBefore = linesWith(program.log(), c.logged);
        auto [eventId, sent] = unlockAnew(desktop, program);
        ASSERT_FALSE(eventId.empty()) << c.name << program.log();
        ASSERT_TRUE(waitFor([&] { return service.requests("/api/vault/upload").size() > tried; }, 90)) << c.name << "\n"
                                                                                                       << program.log();
        // The rest of the batch (every file of the unlock on its way) fails too, as the program says of each.
        std::size_t batch = 0;
        ASSERT_TRUE(program.waitForState(
            [&](const platform::Json& s) {
                batch = 0;
                const auto unlock = e2e::unlockIn(s, eventId);
                if (!unlock.is_object()) return false;
                for (const auto& file : unlock.value("vaultPhotos", platform::Json::array()))
                    batch += file.value("state", std::string()) == "queued" ? 1 : 0;
                return batch > 0;
            },
            20))
            << c.name << "\n"
            << program.state().value_or(nullptr).dump();
        EXPECT_TRUE(
            waitFor([&] { return linesWith(program.log(), c.logged) >= loggedBefore + static_cast<int>(batch); },
                    c.savedWithin))
            << c.name << ": " << batch << " uploads\n"
            << program.log();
        service.clearScripts();
        EXPECT_EQ(service.answeredCount("/api/vault/upload", 200), saved) << c.name;
        // Every file of the unlock is saved in the vault in the end, the failed ones by the next round.
        EXPECT_TRUE(program.waitForState(
            [&](const platform::Json& s) {
                const auto unlock = e2e::unlockIn(s, eventId);
                if (unlock.is_null() || !unlock.contains("vaultPhotos") || unlock["vaultPhotos"].empty()) return false;
                for (const auto& file : unlock["vaultPhotos"])
                    if (file.value("state", std::string()) != "saved") return false;
                return true;
            },
            c.savedWithin))
            << c.name << "\n"
            << program.log();
        EXPECT_GT(linesWith(program.log(), c.logged), loggedBefore) << c.name;
        EXPECT_NE(program.log().find("failed uploads are handed over again"), std::string::npos) << c.name;
        ASSERT_TRUE(program.find("push button", "Owner? Enter Vestagon PIN", 60)) << program.failure();
    }
}

/// {"x-0":0,...} members the program never wrote, after the members of `object`.
std::string withManyMembers(std::string object, int members) {
    std::string extra;
    for (int i = 0; i < members; ++i) extra += ",\"x-" + std::to_string(i) + "\":" + std::to_string(i);
    object.insert(object.rfind('}'), extra);
    return object;
}

TEST(HostileTest, ASettingsFileAndAFeaturesAnswerOfHundredsOfThousandsOfMembersHoldUpNeitherTheStartNorAnUnlock) {
    FirstRunDone run;
    if (auto why = run.missing()) GTEST_SKIP() << *why;
    auto& desktop = run.desktop;
    auto& program = run.program;

    // 300,000 members in the settings (3.6 MB, under the file's bound), 400,000 in each features answer.
    const auto settings = desktop.configFolder() / "com.quorix.vestagon.json";
    const std::string held = readText(settings);
    ASSERT_NE(held.rfind('}'), std::string::npos) << held;
    ASSERT_TRUE(platform::writeFileAtomically(settings, withManyMembers(held, 300'000)));
    desktop.service().script(
        "GET", "/api/features",
        {.status = 200, .body = R"({"features":)" + withManyMembers(R"({"watched":true})", 400'000) + "}", .times = 0});

    // The debug build reads 300,000 members far slower than a release build does. The unlock comes while the
    // main actor may still be busy with them (each change of a setting writes the whole file, tens of seconds
    // in all under load): it keeps the time its signal arrived all the same, and its check-in comes later.
    const auto starting = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.start({}, 240)) << program.failure() << program.log();
    RecordProperty("startSeconds",
                   std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - starting).count()));
    auto [eventId, sent] = unlockAnew(desktop, program, 180);
    ASSERT_FALSE(eventId.empty()) << program.log();
    auto date = unlockDate(program, eventId);
    ASSERT_TRUE(date);
    EXPECT_GE(date->secondsSince2001, std::floor(sent.secondsSince2001) - 0.001);
    EXPECT_LE(date->since(sent), 1.0) << "recorded " << date->since(sent) << " s after its signal";
    EXPECT_TRUE(program.running());
    RecordProperty("recordedAfterSignal", std::to_string(date->since(sent)));
}

}  // namespace
