// A keyring that is on the session bus but answers nothing (its daemon stopped, as a hung daemon or an activation
// that never finishes leaves it): the guard goes on as with a keyring that ended. Its main thread keeps answering
// the bus, an unlock meanwhile is photographed at its time, a proof says the PIN can't be read and counts nothing,
// and once the keyring answers again the owner's PIN passes. Both over a running guard and across a start.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "platform/foundation/ISO8601.h"
#include "tests/e2e/AlertForm.h"
#include "tests/e2e/CameraDesktop.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/StoppedProcess.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::readText;
using testsupport::waitFor;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr const char* cantReadPIN = "Vestagon can't read your PIN right now. Try again.";
constexpr const char* answersAgain = "keychain: the Secret Service answers again";

/// tests/e2e/bus_probe.py on the desktop's session bus for the life of the object: how long the program's main
/// thread took to answer a call, about ten times a second.
class MainThreadProbe {
public:
    explicit MainThreadProbe(PrivateDesktop& desktop) : log_(desktop.home() / "probe.log"), started_(Clock::now()) {
        std::filesystem::remove(log_);
        pid_ = processes_.spawn({"/usr/bin/python3", VESTAGON_SOURCE_DIR "/tests/e2e/bus_probe.py"}, log_);
    }
    ~MainThreadProbe() { ::kill(pid_, SIGTERM); }
    MainThreadProbe(const MainThreadProbe&) = delete;
    MainThreadProbe& operator=(const MainThreadProbe&) = delete;

    /// The calls answered so far, the program's or not.
    std::size_t calls() const { return lines().size(); }
    /// Waits for two more answers than there are now, so that a call sent during what came before has answered.
    bool caughtUp(double seconds = 30) const {
        const std::size_t now = calls();
        return waitFor([&] { return calls() >= now + 2; }, seconds);
    }
    /// The longest the program took to answer among the calls sent at `from` or later; a call it left unanswered
    /// counts as the probe's whole wait. None when the program answered none of them.
    std::optional<double> longestSince(Clock::time_point from) const {
        const double after = std::chrono::duration<double>(from - started_).count();
        std::optional<double> longest;
        for (const auto& text : lines()) {
            std::istringstream line(text);
            std::string word;
            double at = 0;
            double took = 0;
            std::string who;
            line >> word >> at >> took >> who;
            if (who == "none" || at < after) continue;  // none: no program owned the name yet
            longest = std::max(longest.value_or(0.0), took);
        }
        return longest;
    }
    std::string log() const { return readText(log_); }

private:
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        std::istringstream text(readText(log_));
        for (std::string line; std::getline(text, line);)
            if (line.rfind("probe: ", 0) == 0) all.push_back(line);
        return all;
    }

    std::filesystem::path log_;
    Clock::time_point started_;  // about when the probe's own clock began
    testsupport::ChildProcesses processes_;
    pid_t pid_ = -1;
};

/// The camera desktop, and what a stall asks of the unlocks it took.
struct StallDesktop : e2e::CameraDesktop {
    /// Makes a new unlock, and waits until state.json holds it with a photo, recorded at the time of its signal;
    /// its id, empty (the failure said) when it was not. (The keyring keeps the account's session too: no
    /// check-in names the unlock while it does not answer.)
    std::string unlockAtItsTime() {
        std::set<std::string> before;
        if (auto state = program.state())
            for (const auto& e : (*state)["events"]) before.insert(e.value("id", std::string()));
        if (!program.unlockAnew()) {
            ADD_FAILURE() << "no unlock taken: " << program.failure();
            return {};
        }
        platform::Json unlock;
        program.waitForState(
            [&](const platform::Json& state) {
                for (const auto& e : state["events"]) {
                    if (before.count(e.value("id", std::string())) != 0) continue;
                    unlock = e;
                    return !e.value("photoFiles", platform::Json::array()).empty();
                }
                return false;
            },
            30);
        auto date = platform::parseISO8601(unlock.is_object() ? unlock.value("date", std::string()) : "");
        if (!date || unlock.value("photoFiles", platform::Json::array()).empty()) {
            ADD_FAILURE() << "no photo kept: " << unlock.dump() << "\n" << program.log();
            return {};
        }
        // state.json keeps whole seconds.
        EXPECT_LT(date->since(program.unlockSent()), 2.0) << unlock.dump();
        return unlock.value("id", std::string());
    }
};

TEST(StalledKeyringScenario, AProofDuringAStallSaysThePINCantBeReadCountsNothingAndPassesOnceTheKeyringAnswers) {
    StallDesktop s;
    if (auto why = s.missing()) GTEST_SKIP() << *why;
    auto& program = s.program;
    auto& service = s.desktop.service();
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    MainThreadProbe probe(s.desktop);
    ASSERT_TRUE(probe.caughtUp()) << probe.log();

    testsupport::StoppedProcess keyring(s.desktop.keyringDaemon());
    ASSERT_TRUE(keyring.stopped());
    // The unlock reads the keyring as it comes in: it is taken at its time all the same, with its photo.
    const std::string id = s.unlockAtItsTime();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(program.capturesOver()) << program.failure();
    const auto photos = e2e::unlockIn(*program.state(), id).value("photoFiles", platform::Json::array()).size();

    // The owner's PIN in the guarded window: the keyring can't be read, which is no wrong try.
    const auto before = Clock::now();
    ASSERT_TRUE(program.press("Owner? Enter Vestagon PIN", 30)) << program.failure();
    const auto typed = Clock::now();
    ASSERT_TRUE(program.type("Enter your Vestagon PIN", program.owner().pin, 30)) << program.failure();
    ASSERT_TRUE(program.find("label", cantReadPIN, 30)) << program.failure();
    const double toSentence = secondsSince(typed);
    ASSERT_TRUE(probe.caughtUp()) << probe.log();
    const auto longest = probe.longestSince(before);
    ASSERT_TRUE(longest) << probe.log();
    std::cout << "[ figure   ] stalled keyring: PIN typed -> its sentence " << toSentence
              << " s; longest main-thread answer during the proof " << *longest << " s\n";
    RecordProperty("proofLongestMainThreadSeconds", std::to_string(*longest));
    EXPECT_LT(*longest, 1.0) << probe.log();

    auto state = program.state();
    ASSERT_TRUE(state);
    const auto unlock = e2e::unlockIn(*state, id);
    EXPECT_EQ(unlock.value("wrongPINs", -1), 0) << unlock.dump();
    EXPECT_EQ(unlock.value("photoFiles", platform::Json::array()).size(), photos) << unlock.dump();
    for (const auto& e : (*state)["events"]) EXPECT_FALSE(e.value("attemptOnly", false)) << e.dump();
    const auto settings = readText(s.desktop.configFolder() / "com.quorix.vestagon.json");
    EXPECT_EQ(settings.find("guard.pin.failures"), std::string::npos) << settings;

    // The keyring answers again: the owner's PIN and answer on the same face confirm the unlock.
    keyring.resume();
    ASSERT_TRUE(waitFor([&] { return program.log().find(answersAgain) != std::string::npos; }, 30)) << program.log();
    ASSERT_TRUE(program.proveOnPINFace()) << program.failure();
    ASSERT_TRUE(service.waitForRequests("/api/watch/cancel", 1, std::chrono::seconds(20))) << program.log();
    EXPECT_EQ(e2e::upper(e2e::jsonBody(service.requests("/api/watch/cancel").front()).value("eventId", "")),
              e2e::upper(id));
    // Nothing wrong went out: no alert, and no check-in tells of a wrong PIN.
    EXPECT_TRUE(service.requests("/api/alert").empty());
    for (const auto& request : service.requests()) {
        if (request.path.rfind("/api/watch/", 0) == 0) {
            EXPECT_EQ(e2e::jsonBody(request).value("wrongPINs", 0), 0) << request.path << " " << request.body;
        }
    }
}

TEST(StalledKeyringScenario, AGuardedStartDuringAStallShowsTheTrayAndTakesAnUnlockAtItsTime) {
    StallDesktop s;
    if (auto why = s.missing()) GTEST_SKIP() << *why;
    auto& program = s.program;
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    ASSERT_TRUE(program.stop(SIGKILL));

    testsupport::StoppedProcess keyring(s.desktop.keyringDaemon());
    ASSERT_TRUE(keyring.stopped());
    MainThreadProbe probe(s.desktop);
    const auto starting = Clock::now();
    ASSERT_TRUE(program.start({}, 60)) << program.failure();
    const double toTray = secondsSince(starting);
    const auto atTray = Clock::now();
    ASSERT_TRUE(program.guarded());

    const std::string id = s.unlockAtItsTime();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(program.burstsOver()) << program.failure();

    ASSERT_TRUE(probe.caughtUp()) << probe.log();
    const auto longest = probe.longestSince(atTray);
    ASSERT_TRUE(longest) << probe.log();
    // The start's own work (windows, typefaces, the store) holds the main thread too: a figure, not a bound.
    std::cout << "[ figure   ] stalled keyring: start -> tray " << toTray << " s; longest main-thread answer "
              << probe.longestSince(starting).value_or(0) << " s during the start, " << *longest
              << " s from the tray on\n";
    RecordProperty("startToTraySeconds", std::to_string(toTray));
    EXPECT_LT(toTray, 20.0);
    EXPECT_LT(*longest, 1.0) << probe.log();
}

}  // namespace
