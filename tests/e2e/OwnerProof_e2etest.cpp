// The owner comes back: an unlock of the guarded computer, then the PIN and the secret answer typed into
// the guarded window. The unlock is confirmed, the service is told to cancel its check-in and no alert
// goes out; a quit is refused until the owner proves it is them in the quit check. With the PIN gone from
// the keyring, the guarded window says so and counts no wrong PIN, and the README's steps set it up again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>
#include <thread>

#include "tests/e2e/AlertForm.h"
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

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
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

// Deletes the program's PIN record from the keyring, as a reset keyring or `secret-tool clear` does; prints how
// many went.
constexpr const char* clearPIN = R"(/usr/bin/python3 -c "
import gi; gi.require_version('Secret', '1'); from gi.repository import Secret
schema = Secret.Schema.new('com.quorix.vestagon.Item', Secret.SchemaFlags.NONE,
    {'service': Secret.SchemaAttributeType.STRING, 'account': Secret.SchemaAttributeType.STRING})
found = Secret.Service.get_sync(Secret.ServiceFlags.NONE, None).search_sync(
    schema, {'account': 'owner'}, Secret.SearchFlags.ALL | Secret.SearchFlags.UNLOCK, None)
print(len([i.delete_sync(None) for i in found if i.get_attributes()['service'].split('@')[0] == 'guard.pin']))
" 2>&1)";

// The README's steps, after logging out, to set the program up again ("If the PIN is gone from the keyring").
constexpr const char* readmeRecovery =
    R"(sed -i 's/"armedAt":"[^"]*"/"armedAt":null/' "${XDG_DATA_HOME:-$HOME/.local/share}/Vestagon/state.json" && )"
    R"(sed -i 's/"onboarded": true/"onboarded": false/' )"
    R"("${XDG_CONFIG_HOME:-$HOME/.config}/Vestagon/com.quorix.vestagon.json" && echo done)";

constexpr const char* noPINStored =
    "No PIN is stored on this computer. To set one up again, log out and follow Vestagon's README.";

TEST(OwnerScenario, WithThePINGoneFromTheKeyringTheGuardedWindowSaysSoAndCountsNoWrongTry) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    auto& service = desktop.service();

    // The keyring loses the PIN; the next start comes up guarded all the same.
    ASSERT_TRUE(program.stop(SIGKILL));
    ASSERT_EQ(desktop.run(clearPIN), "1\n");
    ASSERT_TRUE(program.start()) << program.failure();
    ASSERT_TRUE(program.guarded());
    ASSERT_TRUE(program.unlockAnew()) << program.failure();
    ASSERT_TRUE(service.waitForRequests("/api/watch/pending", 1, std::chrono::seconds(20))) << program.log();
    const std::string unlockId = eventIdOf(service.requests("/api/watch/pending").back());

    // The owner's PIN and a wrong one get the same answer; each face is opened anew, so that its sentence is
    // the answer to its own PIN.
    for (const std::string& typed : {program.owner().pin, std::string("000000")}) {
        ASSERT_TRUE(program.press("Owner? Enter Vestagon PIN", 30)) << program.failure();
        ASSERT_TRUE(program.type("Enter your Vestagon PIN", typed, 30)) << program.failure();
        EXPECT_TRUE(program.find("label", noPINStored)) << typed << ": " << program.failure();
        ASSERT_TRUE(program.press("Cancel")) << program.failure();
        ASSERT_TRUE(program.gone("label", noPINStored)) << program.failure();
    }
    // Neither was a wrong try: the unlock has none, no attempt of its own was kept, and nothing counts towards a
    // lock.
    auto state = program.state();
    ASSERT_TRUE(state);
    const auto unlock = e2e::unlockIn(*state, unlockId);
    ASSERT_TRUE(unlock.is_object()) << state->dump();
    EXPECT_EQ(unlock.value("wrongPINs", -1), 0) << unlock.dump();
    for (const auto& e : (*state)["events"]) EXPECT_FALSE(e.value("attemptOnly", false)) << e.dump();
    const auto settings = testsupport::readText(desktop.configFolder() / "com.quorix.vestagon.json");
    EXPECT_EQ(settings.find("guard.pin.failures"), std::string::npos) << settings;
    EXPECT_EQ(occurrences(program.log(), "no PIN is stored in the keyring"), 1u) << program.log();

    // Unconfirmed, the unlock is alerted as an unlock, with no wrong PIN in it.
    ASSERT_TRUE(service.waitForRequests("/api/alert", 1, std::chrono::seconds(150))) << program.log();
    auto form = e2e::alertForm(service.requests("/api/alert").front(), desktop.home());
    ASSERT_TRUE(form.is_object()) << service.requests("/api/alert").front().body;
    EXPECT_EQ(form["fields"].value("wrongPINs", std::string()), "0") << form.dump();
    EXPECT_FALSE(form["fields"].contains("kind")) << form.dump();
    for (const auto& request : service.requests()) {
        if (request.path.rfind("/api/watch/", 0) == 0) {
            EXPECT_EQ(e2e::jsonBody(request).value("wrongPINs", 0), 0) << request.path << " " << request.body;
        }
    }

    // Logged out, the README's steps done: the next start runs the set-up again.
    ASSERT_TRUE(program.stop(SIGKILL));
    ASSERT_EQ(desktop.run(readmeRecovery), "done\n");
    ASSERT_TRUE(program.start()) << program.failure();
    EXPECT_TRUE(program.find("push button", "Allow camera and start", 30)) << program.failure();
    EXPECT_FALSE(program.guarded());
}

}  // namespace
