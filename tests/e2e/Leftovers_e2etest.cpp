// A start that finds 100,000 unresolved unlocks in state.json, as a long stop or a planted file leaves them:
// the program reaches its tray in the time the same history takes with every unlock resolved, and settles
// every one of them. Guarded and signed in, it also reports the newest of them to the service.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "platform/foundation/Files.h"
#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"

namespace {

constexpr int historySize = 100'000;
// The newest leftovers a start reports; the older ones it logs as not reported.
constexpr int reported = 50;

std::string idOf(int i) {
    char id[40];
    std::snprintf(id, sizeof id, "5E1F0A2B-7C3D-4E5F-8A9B-%012X", static_cast<unsigned>(i));
    return id;
}

/// `count` unlocks without photos, the first an hour old and each next one a second older.
platform::Json unlocks(int count, bool resolved) {
    platform::Json events = platform::Json::array();
    const std::time_t anHourAgo = std::time(nullptr) - 3600;
    for (int i = 0; i < count; ++i) {
        events.push_back({{"id", idOf(i)},
                          {"date", e2e::stateDate(anHourAgo - i)},
                          {"photoFiles", platform::Json::array()},
                          {"resolved", resolved}});
    }
    return events;
}

/// Seconds from the start to the tray item with `state` in state.json and the history, resolved or not, as
/// its events; none when it did not show.
std::optional<double> toTray(testsupport::GuardedProgram& program, platform::Json state, bool resolved) {
    state["events"] = unlocks(historySize, resolved);
    auto& desktop = program.desktop();
    if (!platform::writeFileAtomically(desktop.dataFolder() / "state.json", platform::dump(state))) return {};
    const auto started = std::chrono::steady_clock::now();
    if (!program.start({"--login-item"}, 180)) return {};
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

bool allSettled(const platform::Json& s) {
    for (const auto& e : s["events"])
        if (!e.value("resolved", false)) return false;
    return s["events"].size() == static_cast<std::size_t>(historySize);
}

TEST(LeftoversTest, AHundredThousandUnlocksLeftOpenLetTheTrayShowAsSoonAsWhenResolved) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::GuardedProgram program(desktop);
    std::filesystem::create_directories(desktop.dataFolder());

    const auto usual = toTray(program, platform::Json::object(), true);
    ASSERT_TRUE(usual) << program.failure();
    ASSERT_TRUE(program.stop(SIGTERM)) << program.log();

    // The same history left open: ready as soon, give or take the machine's mood.
    const auto leftOpen = toTray(program, platform::Json::object(), false);
    ASSERT_TRUE(leftOpen) << program.failure();
    std::cout << "tray after " << *usual << " s with " << historySize << " unlocks resolved, " << *leftOpen
              << " s with them left open\n";
    EXPECT_LT(*leftOpen, *usual * 1.5 + 10) << "the unlocks left open held the tray back";

    // Every one is settled; those past the newest few are logged as not reported.
    EXPECT_TRUE(program.waitForState(allSettled, 120)) << program.log().substr(0, 4000);
    EXPECT_NE(program.log().find("not reported"), std::string::npos) << program.log().substr(0, 4000);
}

TEST(LeftoversTest, GuardedAndSignedInTheTrayShowsAsSoonAndTheNewestAreReported) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    // What the set-up keeps (the guard on since when, ...) stays; only the history is planted. Guarded, the
    // program refuses SIGTERM: it is killed, as a crash or a power cut would stop it.
    const platform::Json kept = program.state().value_or(platform::Json::object());
    ASSERT_TRUE(program.guarded()) << kept.dump();
    ASSERT_TRUE(program.stop(SIGKILL, 5)) << program.log();
    auto& service = desktop.service();

    const auto usual = toTray(program, kept, true);
    ASSERT_TRUE(usual) << program.failure();
    ASSERT_TRUE(program.stop(SIGKILL, 5)) << program.log();
    ASSERT_TRUE(service.requests("/api/alert").empty()) << "nothing to report in a resolved history";

    const auto leftOpen = toTray(program, kept, false);
    ASSERT_TRUE(leftOpen) << program.failure() << program.log().substr(0, 4000);
    std::cout << "guarded and signed in: tray after " << *usual << " s with " << historySize << " unlocks resolved, "
              << *leftOpen << " s with them left open\n";
    EXPECT_LT(*leftOpen, *usual * 1.5 + 10) << "the unlocks left open held the tray back";

    // The newest are reported, each once, and the service answers them all.
    EXPECT_TRUE(testsupport::waitFor([&] { return service.answeredCount("/api/alert") >= reported; }, 180))
        << service.answeredCount("/api/alert") << " answered\n"
        << program.log().substr(0, 4000);
    std::multiset<std::string> alerted;
    for (const auto& alert : service.requests("/api/alert"))
        alerted.insert(alert.header("X-Vestagon-Alert").value_or(""));
    std::multiset<std::string> newest;
    for (int i = 0; i < reported; ++i) newest.insert(idOf(i));
    EXPECT_EQ(alerted, newest);

    EXPECT_TRUE(program.waitForState(allSettled, 120)) << program.log().substr(0, 4000);
    EXPECT_NE(program.log().find("not reported"), std::string::npos) << program.log().substr(0, 4000);
}

}  // namespace
