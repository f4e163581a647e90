// Sleep: the guarded program holds a delay lock on logind; when logind announces sleep, the program tells
// the service it goes to sleep, and keeps the lock until the service answered that check-in (at most its
// own cap of 5 s). On wake it takes a new lock and tells the service it is awake.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/LogindMock.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::waitFor;

constexpr double sleepCap = 5.0;

TEST(SleepTest, TheDelayLockIsHeldUntilTheSleepCheckInIsAnsweredAndTakenAgainOnWake) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    auto& service = desktop.service();
    testsupport::LogindMock logind(desktop.systemBus().address(), "e2e-sleep-logind");
    auto delayLocks = [&] {
        int count = 0;
        for (const auto& i : logind.inhibitors())
            if (i.who == "Vestagon" && i.mode == "delay" && i.what.find("sleep") != std::string::npos) ++count;
        return count;
    };
    ASSERT_TRUE(waitFor([&] { return delayLocks() == 1; }, 10)) << program.log();

    // The service holds the sleep check-in; the announcement comes.
    const auto beatsBefore = service.requests("/api/watch/beat").size();
    service.hold("POST", "/api/watch/beat");
    const auto announced = Clock::now();
    ASSERT_EQ(logind.emitSignal("PrepareForSleep", true), "");
    ASSERT_TRUE(service.waitForRequests("/api/watch/beat", beatsBefore + 1, std::chrono::seconds(3))) << program.log();
    const auto sleeping = e2e::jsonBody(service.requests("/api/watch/beat")[beatsBefore]);
    EXPECT_EQ(sleeping.value("on", false), true) << sleeping.dump();
    EXPECT_EQ(sleeping.value("sleeping", false), true) << sleeping.dump();

    // While the check-in waits for its answer, the lock stays. A lock kept shows nothing, so it is looked at a
    // bounded while into the wait, half the program's own cap.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(delayLocks(), 1) << "let go before the answer";
    const auto answered = Clock::now();
    service.release("POST", "/api/watch/beat");
    ASSERT_TRUE(waitFor([&] { return delayLocks() == 0; }, sleepCap)) << program.log();
    const double afterAnswer = std::chrono::duration<double>(Clock::now() - answered).count();
    const double held = std::chrono::duration<double>(Clock::now() - announced).count();
    // Let go by the answer, not by the cap.
    EXPECT_LT(afterAnswer, 1.0);
    EXPECT_LT(held, sleepCap);
    EXPECT_GE(service.answeredCount("/api/watch/beat"), beatsBefore + 1);
    EXPECT_TRUE(std::regex_search(program.log(), std::regex("sleep: let go after [0-9]+ ms \\(answered 200\\)")))
        << program.log();
    RecordProperty("sleep_lock_released_after_answer_ms", static_cast<int>(afterAnswer * 1000));

    // Wake: a new lock, and an awake check-in.
    const auto beatsAsleep = service.requests("/api/watch/beat").size();
    ASSERT_EQ(logind.emitSignal("PrepareForSleep", false), "");
    EXPECT_TRUE(waitFor([&] { return delayLocks() == 1; }, 5)) << program.log();
    ASSERT_TRUE(waitFor(
        [&] {
            auto beats = service.requests("/api/watch/beat");
            for (auto i = beatsAsleep; i < beats.size(); ++i) {
                auto beat = e2e::jsonBody(beats[i]);
                if (beat.value("on", false) && !beat.value("sleeping", true)) return true;
            }
            return false;
        },
        5))
        << program.log();
}

}  // namespace
