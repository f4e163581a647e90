// The live updater never fetches anything: a background check finds no update, and a check the person asked
// for ends on the error path with its short answer, in a window when no notification server is there.
#include <gtest/gtest.h>

#include "platform/system/NotificationPermission.h"
#include "platform/system/SoftwareUpdater.h"
#include "tests/support/FakeNotificationPermission.h"
#include "tests/support/VirtualTime.h"

namespace platform {
namespace {

class Recorder final : public SoftwareUpdaterDelegate {
public:
    std::vector<std::string> heard;
    void didFindValidUpdate(const UpdateItem&) override { heard.push_back("found"); }
    void didNotFindUpdate() override { heard.push_back("no update"); }
    bool willInstallUpdateOnQuit(const UpdateItem&, std::function<void()>) override {
        heard.push_back("hand-over");
        return true;
    }
    void userDidMakeChoice(UpdateChoice, const UpdateItem&) override { heard.push_back("choice"); }
    bool shouldPostponeRelaunch(const UpdateItem&, std::function<void()>) override { return false; }
    void willRelaunchApplication() override { heard.push_back("relaunch"); }
    void didFinishUpdateCycle(std::optional<int> code) override {
        heard.push_back("cycle ended " + (code ? std::to_string(*code) : std::string("ok")));
    }
    void didAbortWithError(int code) override { heard.push_back("error " + std::to_string(code)); }
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem&, bool) override { return false; }
    void standardUserDriverWillHandleShowingUpdate(bool, const UpdateItem&, UpdateUserState) override {}
    void standardUserDriverDidReceiveUserAttention(const UpdateItem&) override {}
};

class SoftwareUpdaterTest : public testsupport::VirtualTimeTest {};

TEST_F(SoftwareUpdaterTest, TheLiveUpdaterNeverFindsAnUpdateAndSaysWhereUpdatesComeFrom) {
    const auto server = NotificationAuthorization::denied;  // no notification server on the bus
    ScopedNotificationPermission permission([&server] {
        auto fake = std::make_unique<testsupport::FakeNotificationPermission>();
        fake->status = server;
        return fake;
    });
    std::vector<std::string> inWindow;
    auto updater = makeLiveSoftwareUpdater([&](const std::string& line) { inWindow.push_back(line); });
    auto recorder = std::make_shared<Recorder>();
    updater->setDelegate(recorder);
    updater->setHTTPHeaders({{"X-Vestagon-Build", "1.5 (212)"}});
    EXPECT_EQ(updater->httpHeaders().at("X-Vestagon-Build"), "1.5 (212)") << "handed over, never sent";
    updater->start();

    updater->checkForUpdatesInBackground();
    EXPECT_TRUE(updater->sessionInProgress());
    rt.runUntilIdle();
    EXPECT_FALSE(updater->sessionInProgress());
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"no update", "cycle ended ok"}));
    EXPECT_TRUE(inWindow.empty());

    recorder->heard.clear();
    updater->checkForUpdates();
    rt.runUntilIdle();
    std::string code = std::to_string(SoftwareUpdater::noUpdatesHere);
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"error " + code, "cycle ended " + code}));
    // The test runs from the build folder, as does a program that was never installed.
    EXPECT_EQ(inWindow, (std::vector<std::string>{"This copy of Vestagon runs from a build folder and gets no updates. "
                                                  "To update it, build a newer version."}));

    // Answers that come after the delegate has gone reach nobody.
    updater->checkForUpdatesInBackground();
    recorder.reset();
    rt.runUntilIdle();
}

}  // namespace
}  // namespace platform
