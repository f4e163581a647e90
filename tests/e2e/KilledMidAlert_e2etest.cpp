// Killed mid-way: an intruder's unlock is being alerted when the program is killed (SIGKILL) while the
// service holds the alert's upload. Started again, the program finishes that upload from where it kept it:
// the service gets the alert once, not twice; the check-in tells the service about the gap (the program
// was on and awake when it stopped); state.json still holds everything it held before the kill.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"

namespace {

using testsupport::waitFor;

TEST(KilledMidAlertTest, StartedAgainItFinishesTheAlertOnceAndTellsTheGap) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    auto& service = desktop.service();
    service.hold("POST", "/api/alert");

    ASSERT_TRUE(desktop.lock());
    ASSERT_TRUE(desktop.unlock());
    ASSERT_TRUE(service.waitForRequests("/api/watch/pending", 1, std::chrono::seconds(10))) << program.log();
    const std::string eventId = e2e::jsonBody(service.requests("/api/watch/pending").front())
                                    .value("eventId", std::string());
    ASSERT_FALSE(eventId.empty());
    ASSERT_TRUE(service.waitForRequests("/api/alert", 1, std::chrono::seconds(60))) << program.log();
    const auto held = service.requests("/api/alert").front();
    EXPECT_EQ(held.header("X-Vestagon-Alert"), e2e::upper(eventId));

    // The upload is on its way and state.json says so; then the program is killed.
    ASSERT_TRUE(program.waitForState(
        [&](const platform::Json& s) { return e2e::unlockIn(s, eventId).value("alert", std::string()) == "queued"; },
        10))
        << "state.json: " << program.state().value_or(nullptr).dump();
    const platform::Json kept = *program.state();
    ASSERT_TRUE(program.signal(SIGKILL));
    ASSERT_EQ(program.exited(10), 128 + SIGKILL);
    // The service lets the held upload go: its client is gone and never hears the answer.
    service.release("POST", "/api/alert");
    const auto beforeRestart = service.requests().size();

    // Started again as the session starts it.
    ASSERT_TRUE(program.start({"--login-item"})) << program.failure();
    ASSERT_TRUE(waitFor([&] { return service.answeredCount("/api/alert") == 1; }, 60)) << program.log();
    auto alerts = service.requests("/api/alert");
    const auto finished = alerts.back();
    EXPECT_EQ(finished.header("X-Vestagon-Alert"), e2e::upper(eventId));
    EXPECT_EQ(finished.body, held.body) << "the same alert, finished from what the program kept";
    auto form = e2e::alertForm(finished, desktop.home());
    ASSERT_TRUE(form.is_object());
    EXPECT_EQ(form["fields"].value("reason", std::string()), "camera_failed") << form.dump();

    // The check-in after the start tells the service the program stopped while on and awake.
    ASSERT_TRUE(waitFor(
        [&] {
            auto all = service.requests();
            for (auto i = beforeRestart; i < all.size(); ++i) {
                if (all[i].path != "/api/watch/beat") continue;
                auto beat = e2e::jsonBody(all[i]);
                if (beat.value("reset", std::string()) == "quit" && beat.value("on", false) &&
                    !beat.value("resetId", std::string()).empty())
                    return true;
            }
            return false;
        },
        20))
        << program.log();

    // The delivered alert is recorded and the service's own pending alert released.
    ASSERT_TRUE(program.waitForState(
        [&](const platform::Json& s) { return e2e::unlockIn(s, eventId).value("alert", std::string()) == "sent"; }, 20))
        << "state.json: " << program.state().value_or(nullptr).dump();
    EXPECT_TRUE(waitFor(
        [&] {
            for (const auto& r : service.requests("/api/watch/release"))
                if (e2e::jsonBody(r).value("eventId", std::string()) == eventId) return true;
            return false;
        },
        15));

    // Whatever else the start sends again, no second alert follows. Nothing the program shows says that a
    // resend its start might have decided on has gone out, so the count is taken a bounded while after the
    // delivered alert was recorded and released.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    alerts = service.requests("/api/alert");
    EXPECT_EQ(alerts.size(), 2u) << "the held upload and its finish, nothing more";
    EXPECT_EQ(service.answeredCount("/api/alert"), 1u);
    // The held upload's client was gone when the service let it go: it was never answered.
    EXPECT_FALSE(alerts.front().answered.has_value());

    // Nothing state.json held before the kill is lost.
    const auto now = *program.state();
    for (const auto& [key, value] : kept.items()) EXPECT_TRUE(now.contains(key)) << key << " lost: " << now.dump();
    for (const auto& before : kept["events"]) {
        auto after = e2e::unlockIn(now, before.value("id", std::string()));
        ASSERT_FALSE(after.is_null()) << before.dump() << " lost: " << now.dump();
        for (const char* key : {"date", "reason", "resolved", "wrongPINs", "photoFiles"})
            EXPECT_EQ(after.value(key, platform::Json()), before.value(key, platform::Json())) << key;
    }
    EXPECT_EQ(now.value("events", platform::Json::array()).size(), kept["events"].size());
}

}  // namespace
