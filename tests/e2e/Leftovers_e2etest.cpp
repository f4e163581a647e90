// A start that finds 100,000 unresolved unlocks in state.json, as a long stop or a planted file leaves them:
// the program reaches its tray in the time the same history takes with every unlock resolved, and settles
// every one of them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/foundation/Files.h"
#include "tests/e2e/GuardedProgram.h"

namespace {

constexpr int historySize = 100'000;

/// `count` unlocks without photos, the first an hour old and each next one a second older.
platform::Json unlocks(int count, bool resolved) {
    platform::Json events = platform::Json::array();
    const std::time_t anHourAgo = std::time(nullptr) - 3600;
    for (int i = 0; i < count; ++i) {
        const std::time_t then = anHourAgo - i;
        std::tm utc{};
        gmtime_r(&then, &utc);
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
        char id[40];
        std::snprintf(id, sizeof id, "5E1F0A2B-7C3D-4E5F-8A9B-%012X", static_cast<unsigned>(i));
        events.push_back({{"id", id}, {"date", date}, {"photoFiles", platform::Json::array()}, {"resolved", resolved}});
    }
    return events;
}

TEST(LeftoversTest, AHundredThousandUnlocksLeftOpenLetTheTrayShowAsSoonAsWhenResolved) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::GuardedProgram program(desktop);
    std::filesystem::create_directories(desktop.dataFolder());

    // Seconds from the start to the tray item with that history in state.json; none when it did not show.
    auto toTray = [&](bool resolved) -> std::optional<double> {
        const auto state = platform::Json{{"events", unlocks(historySize, resolved)}};
        if (!platform::writeFileAtomically(desktop.dataFolder() / "state.json", platform::dump(state))) return {};
        const auto started = std::chrono::steady_clock::now();
        if (!program.start({"--login-item"}, 180)) return {};
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    const auto usual = toTray(true);
    ASSERT_TRUE(usual) << program.failure();
    ASSERT_TRUE(program.stop(SIGTERM)) << program.log();

    // The same history left open: ready as soon, give or take the machine's mood.
    const auto leftOpen = toTray(false);
    ASSERT_TRUE(leftOpen) << program.failure();
    std::cout << "tray after " << *usual << " s with " << historySize << " unlocks resolved, " << *leftOpen
              << " s with them left open\n";
    EXPECT_LT(*leftOpen, *usual * 1.5 + 10) << "the unlocks left open held the tray back";

    // Every one is settled; those past the newest few are logged as not reported.
    auto allSettled = [](const platform::Json& s) {
        for (const auto& e : s["events"])
            if (!e.value("resolved", false)) return false;
        return s["events"].size() == static_cast<std::size_t>(historySize);
    };
    EXPECT_TRUE(program.waitForState(allSettled, 120)) << program.log().substr(0, 4000);
    EXPECT_NE(program.log().find("not reported"), std::string::npos) << program.log().substr(0, 4000);
}

}  // namespace
