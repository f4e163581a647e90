// The owner comes back: an unlock of the guarded computer, then the PIN and the secret answer typed into
// the guarded window. The unlock is confirmed, the service is told to cancel its check-in and no alert
// goes out; a quit is refused until the owner proves it is them in the quit check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>
#include <thread>

#include "tests/e2e/GuardedProgram.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string eventIdOf(const testsupport::FakeWebService::Request& request) {
    auto body = platform::parseJson(request.body);
    return body && body->is_object() ? lowercased(body->value("eventId", "")) : "";
}

TEST(OwnerScenario, PINAndAnswerInTheGuardedWindowConfirmTheUnlockAndLetTheOwnerQuit) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    auto& service = desktop.service();

    ASSERT_TRUE(desktop.lock());
    ASSERT_TRUE(desktop.unlock());
    const auto unlocked = Clock::now();
    // The check-in for this unlock goes out at once; the guarded window asks for the owner's proof.
    ASSERT_TRUE(service.waitForRequests("/api/watch/pending", 1, std::chrono::seconds(20))) << program.log();
    const std::string unlockId = eventIdOf(service.requests("/api/watch/pending").front());
    ASSERT_FALSE(unlockId.empty()) << service.requests("/api/watch/pending").front().body;
    // The window opens when the unlock's burst is over, where its alert wait starts.
    ASSERT_TRUE(program.find("push button", "Owner? Enter Vestagon PIN", 30)) << program.failure();
    const auto held = Clock::now();
    ASSERT_TRUE(program.proveInGuardedWindow()) << program.failure();
    const double toProof = secondsSince(unlocked);
    std::cout << "[ figure   ] unlock -> proof: " << toProof << " s\n";
    RecordProperty("unlockToProofSeconds", std::to_string(toProof));

    // Confirmed: the service cancels the unlock's check-in, and the unlock is no longer one to report.
    ASSERT_TRUE(service.waitForRequests("/api/watch/cancel", 1, std::chrono::seconds(20))) << program.log();
    EXPECT_EQ(eventIdOf(service.requests("/api/watch/cancel").front()), unlockId);
    EXPECT_TRUE(program.waitForState(
        [&](const platform::Json& state) {
            for (const auto& event : state["events"])
                if (lowercased(event.value("id", "")) == unlockId && !event.value("resolved", false)) return false;
            return true;
        },
        10))
        << (program.state() ? program.state()->dump() : "no state.json");
    // Past the time the alert would have waited for the owner (30 s) and for the unlock's captures (8 s),
    // nothing was alerted. A cancelled wait shows nothing, so the check waits out the time the alert would have
    // taken, from the window's opening.
    std::this_thread::sleep_until(held + std::chrono::seconds(40));
    EXPECT_TRUE(service.requests("/api/alert").empty());

    // The guard is still on: a quit is refused (the log says so) and opens the quit check; the program keeps
    // running.
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.find("field", "Enter your Vestagon PIN", 20)) << program.failure();
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return program.log().find("quit: refused while the guard is on") != std::string::npos; }, 10))
        << program.log();
    EXPECT_TRUE(program.running()) << "a quit before the proof must be refused";
    EXPECT_TRUE(program.guarded());
    // The owner's proof in the quit check lets the quit go ahead.
    const auto proving = Clock::now();
    ASSERT_TRUE(program.proveInQuitCheck()) << program.failure();
    auto status = program.exited(20);
    ASSERT_TRUE(status) << "the program did not end after the owner's proof\n" << program.log();
    std::cout << "[ figure   ] quit check proof -> exit: " << secondsSince(proving) << " s (status " << *status
              << ")\n";
    // How it ended is another matter than whether it was let go: a fault at exit shows in its log.
    if (*status != 0) {
        std::string log = program.log();
        std::cout << "[ note     ] the program ended with status " << *status << "; the end of its log:\n"
                  << log.substr(log.size() > 6000 ? log.size() - 6000 : 0) << "\n";
    }
    EXPECT_LT(secondsSince(unlocked), 120);
}

}  // namespace
