// An intruder: with the guard on, someone locks and unlocks the session and proves nothing. The service
// hears the pending check-in at once, then the e-mail alert when the alert wait is over, then the release
// of its own pending alert; the unlock is kept unconfirmed; when a newer unlock ends it, the desktop shows
// the notice. This desktop has no camera, so the unlock has no photo: its photo problem goes with the
// alert, and there is nothing to seal for the vault.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <regex>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::waitFor;

// The alert waits 30 s once the guarded window is shown, and at most 8 s more for the capture's extras.
constexpr double alertWait = 30.0;
constexpr double alertLimit = alertWait + 8.0 + 20.0;

TEST(IntruderTest, TheServiceHearsPendingThenTheAlertAndTheUnlockStaysUnresolved) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    auto& service = desktop.service();
    const auto before = service.requests().size();

    ASSERT_TRUE(desktop.lock());
    const auto unlocked = Clock::now();
    ASSERT_TRUE(desktop.unlock());

    // The pending check-in, at once.
    ASSERT_TRUE(service.waitForRequests("/api/watch/pending", 1, std::chrono::seconds(10))) << program.log();
    const auto pending = service.requests("/api/watch/pending").front();
    const auto check = e2e::jsonBody(pending);
    ASSERT_TRUE(check.is_object()) << pending.body;
    const std::string eventId = check.value("eventId", std::string());
    ASSERT_TRUE(std::regex_match(eventId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << pending.body;
    EXPECT_EQ(check.value("kind", std::string()), "unlock");
    EXPECT_EQ(check.value("wrongPINs", -1), 0);
    EXPECT_EQ(check.value("emailAlerts", false), true) << "the owner signed in, so alerts can go";

    // The unlock is kept at once, unresolved while the owner may still prove it was them.
    ASSERT_TRUE(program.waitForState([&](const platform::Json& s) { return !e2e::unlockIn(s, eventId).is_null(); }, 10))
        << "state.json: " << program.state().value_or(nullptr).dump();
    EXPECT_EQ(e2e::unlockIn(*program.state(), eventId).value("resolved", true), false);

    // The e-mail alert, once the wait is over, for the same unlock.
    ASSERT_TRUE(service.waitForRequests("/api/alert", 1, std::chrono::seconds(static_cast<int>(alertLimit))))
        << program.log();
    const auto alert = service.requests("/api/alert").front();
    EXPECT_EQ(alert.header("X-Vestagon-Alert"), e2e::upper(eventId));
    auto form = e2e::alertForm(alert, desktop.home());
    ASSERT_TRUE(form.is_object()) << alert.body;
    EXPECT_TRUE(form["defects"].empty()) << form.dump();
    const auto& fields = form["fields"];
    EXPECT_EQ(fields.value("unlockAt", std::string()), check.value("at", std::string())) << form.dump();
    EXPECT_EQ(fields.value("wrongPINs", std::string()), "0");
    EXPECT_EQ(fields.value("device", std::string()), "mac");
    EXPECT_FALSE(fields.value("deviceName", std::string()).empty());
    EXPECT_FALSE(fields.value("timeZone", std::string()).empty());
    // No camera: the photo problem is the reason; a plain unlock carries no alert code.
    EXPECT_EQ(fields.value("reason", std::string()), "camera_failed") << form.dump();
    EXPECT_FALSE(fields.contains("kind")) << form.dump();
    EXPECT_TRUE(form["files"].empty()) << form.dump();

    // Delivered: the service's own pending alert is released, and the unlock is recorded as alerted.
    ASSERT_TRUE(service.waitForRequests("/api/watch/release", 1, std::chrono::seconds(15))) << program.log();
    const auto release = e2e::jsonBody(service.requests("/api/watch/release").front());
    EXPECT_EQ(release.value("eventId", std::string()), eventId);
    EXPECT_EQ(release.value("send", true), false);

    // In order: pending, alert, release; nothing said the owner confirmed it.
    const auto all = service.requests();
    auto pendingAt = e2e::firstAt(all, "/api/watch/pending", before);
    auto alertAt = e2e::firstAt(all, "/api/alert", before);
    auto releaseAt = e2e::firstAt(all, "/api/watch/release", before);
    ASSERT_TRUE(pendingAt && alertAt && releaseAt);
    EXPECT_LT(*pendingAt, *alertAt);
    EXPECT_LT(*alertAt, *releaseAt);
    EXPECT_TRUE(service.requests("/api/watch/cancel").empty());
    EXPECT_EQ(service.answeredCount("/api/alert"), 1u);

    // state.json keeps the unconfirmed unlock, reported (so resolved), with its photo problem and its alert sent.
    ASSERT_TRUE(program.waitForState(
        [&](const platform::Json& s) { return e2e::unlockIn(s, eventId).value("alert", std::string()) == "sent"; }, 10))
        << "state.json: " << program.state().value_or(nullptr).dump();
    const auto unlock = e2e::unlockIn(*program.state(), eventId);
    EXPECT_EQ(unlock.value("resolved", false), true) << unlock.dump();
    EXPECT_EQ(unlock.value("reason", std::string()), "camera_failed") << unlock.dump();
    EXPECT_TRUE(unlock.value("photoFiles", platform::Json::array()).empty()) << unlock.dump();
    // Without a photo there is nothing for the vault.
    EXPECT_EQ(unlock.value("vault", std::string()), "none") << unlock.dump();
    EXPECT_TRUE(service.requests("/api/vault/upload").empty());

    // The unlock stays in hand, its guarded window up, until something ends it. The intruder closes the
    // program's other window, then turns to a window of another program and closes the guarded one from the
    // desktop: the unlock ends without a proof, and the desktop shows the notice (the program shows none
    // while it is the program in front).
    const auto noticesBefore = desktop.sessionBus().serviceLog(desktop.notificationDaemon());
    EXPECT_EQ(noticesBefore.find("Someone unlocked your computer"), std::string::npos) << noticesBefore;
    auto x11 = [&](const std::string& command) {
        return desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py " + command + " 2>&1");
    };
    ASSERT_TRUE(program.find("push button", "Owner? Enter Vestagon PIN", 5)) << program.failure();
    std::string guardedWindow;
    const std::string windows = x11("windows");
    const std::regex line("([0-9]+) [0-9]+x[0-9]+ (.*)");
    for (auto it = std::sregex_iterator(windows.begin(), windows.end(), line); it != std::sregex_iterator(); ++it) {
        if ((*it)[2] == "Vestagon")
            guardedWindow = (*it)[1];
        else
            EXPECT_EQ(x11("close " + (*it)[1].str()), "closed\n");
    }
    ASSERT_FALSE(guardedWindow.empty()) << windows;
    ASSERT_TRUE(waitFor([&] { return x11("windows").find('\n') == x11("windows").rfind('\n'); }, 10)) << x11("windows");
    // Another program's window takes the focus; once the program has seen its own lose it, the guarded window
    // is closed.
    testsupport::ChildProcesses other;
    const auto said = desktop.home() / "elsewhere.txt";
    const pid_t front = other.spawn(
        {"/bin/sh", "-c", "exec /usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py elsewhere 60 1>&2"},
        said);
    ASSERT_TRUE(waitFor([&] { return testsupport::readText(said).find("in front\n") != std::string::npos; }, 10))
        << testsupport::readText(said);
    ASSERT_TRUE(program.windowActive(false)) << program.failure();
    EXPECT_EQ(x11("close " + guardedWindow), "closed\n");
    EXPECT_TRUE(program.gone("push button", "Owner? Enter Vestagon PIN", 10)) << program.failure();
    EXPECT_TRUE(waitFor(
        [&] {
            return desktop.sessionBus()
                       .serviceLog(desktop.notificationDaemon())
                       .find("Someone unlocked your computer") != std::string::npos;
        },
        10))
        << desktop.sessionBus().serviceLog(desktop.notificationDaemon());
    ::kill(front, SIGTERM);
    (void)other.finish(front, 10);
    EXPECT_FALSE(e2e::unlockIn(program.state().value_or(nullptr), eventId).is_null()) << "the ended unlock is kept";

    // The figures: from the Unlock signal to the service, against the waits the program itself keeps.
    const double toPending = e2e::secondsSince(unlocked, pending);
    const double toAlert = e2e::secondsSince(unlocked, alert);
    RecordProperty("unlock_to_pending_ms", static_cast<int>(toPending * 1000));
    RecordProperty("unlock_to_alert_ms", static_cast<int>(toAlert * 1000));
    std::cout << "figure: unlock -> pending " << toPending * 1000 << " ms (own wait: none)\n"
              << "figure: unlock -> alert " << toAlert << " s (own wait: " << alertWait
              << " s from the guarded window; overhead " << toAlert - alertWait << " s)\n";
    EXPECT_LT(toPending, 5.0);
    EXPECT_GE(toAlert, alertWait);
}

}  // namespace
