// The first run, as the owner lives it: the program starts with nothing saved, is set up through its
// windows as a screen reader meets them, signs in by the e-mailed link and is turned on from the tray,
// whose icon opens its menu on a left click too.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "tests/e2e/GuardedProgram.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::readText;
using testsupport::waitFor;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(FirstRunScenario, NothingSavedToGuardedThroughTheWindowsTheLinkAndTheTray) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram::Owner owner;
    // The set-up refuses it, and onboard() reads the reason ("That PIN is too easy to guess. Choose
    // another.") as a label before it goes on with the owner's PIN.
    owner.easyPIN = "123456";
    GuardedProgram program(desktop, owner);
    ASSERT_FALSE(program.state()) << "a first run starts with nothing saved";

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.start()) << program.failure();
    // The first window is a frame with its headline a heading, and the terms' box a check box not yet
    // ticked; onboard() ticks it and waits until it says so.
    EXPECT_TRUE(program.find("heading", "Before you start.", 30)) << program.failure();
    const std::string terms = "I'm 18 or over, and I agree to the Terms of Service and Privacy Policy.";
    const std::string before = program.states("check box", terms);
    ASSERT_FALSE(before.empty()) << "no check box:\n" << program.tree();
    EXPECT_EQ((" " + before + " ").find(" checked "), std::string::npos) << before;
    EXPECT_TRUE(program.find("frame", "Vestagon", 5)) << program.failure();
    ASSERT_TRUE(program.onboard()) << program.failure();
    EXPECT_NE(program.trayMenu().find("Vestagon is off"), std::string::npos) << program.trayMenu();

    // A left click on the tray icon opens its menu on the screen, where the pointer is, and Escape closes
    // it; the guard is then turned on from the tray's menu.
    ASSERT_EQ(program.popups(), "");
    ASSERT_TRUE(program.trayActivate()) << program.failure();
    EXPECT_TRUE(waitFor([&] { return !program.popups().empty(); }, 10)) << "no menu opened\n" << program.log();
    ASSERT_TRUE(program.key("Escape")) << program.failure();
    EXPECT_TRUE(waitFor([&] { return program.popups().empty(); }, 10)) << program.popups();
    ASSERT_TRUE(program.turnOn()) << program.failure();
    const double toGuarded = secondsSince(started);
    std::cout << "[ figure   ] start -> guarded: " << toGuarded << " s\n";
    RecordProperty("startToGuardedSeconds", std::to_string(toGuarded));

    // The set-up was kept: the owner's address went to the service once, the session is the link's, the
    // set-up is marked done, and the guard was turned on by the owner.
    auto asked = desktop.service().requests("/api/verify-start");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].body.find(program.owner().email), std::string::npos) << asked[0].body;
    auto settings = platform::parseJson(readText(desktop.configFolder() / "com.quorix.vestagon.json"));
    ASSERT_TRUE(settings && settings->is_object());
    EXPECT_EQ(settings->value("onboarded", false), true) << settings->dump();
    auto state = program.state();
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["armedBy"].value("by", ""), "owner") << state->dump();
    EXPECT_TRUE((*state)["events"].empty()) << state->dump();
    EXPECT_TRUE(program.running());
    EXPECT_LT(toGuarded, 120);
}

}  // namespace
