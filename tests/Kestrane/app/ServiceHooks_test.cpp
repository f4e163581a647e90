// The services that open windows of the program: a clicked other-device notice opens the unlocks, and the
// alarm engine opens and closes the alarm window.
#include "Kestrane/app/ServiceHooks.h"

#include <gtest/gtest.h>

#include "Kestrane/account/PushSync.h"
#include "Kestrane/app/WindowManager.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "tests/support/FakeVaultAccount.h"
#include "tests/support/FakeWindows.h"
#include "tests/support/StoreTestBed.h"

using vestagon::WindowKind;
using vestagon::WindowManager;

namespace {

class ServiceHooksTest : public testsupport::StoreTestBed {
protected:
    testsupport::FakeWindows windows;
    std::shared_ptr<platform::Defaults> prefs = platform::Defaults::atPath(dir / "standard.json");
    std::shared_ptr<WindowManager> wm;
    std::shared_ptr<vestagon::PushSync> push;
    std::vector<vestagon::MainPane> panes;

    void SetUp() override {
        launchStore();
        auto empty = [] { return platform::ui::EmptyView(); };
        WindowManager::Makers makers;
        makers.advanced = [this](vestagon::MainPane pane, WindowManager::Action) {
            panes.push_back(pane);
            return platform::ui::EmptyView();
        };
        makers.alarm = empty;
        wm = std::make_shared<WindowManager>(store, prefs, windows.maker(), std::move(makers),
                                             WindowManager::Questions{});
        push = vestagon::PushSync::make({.account = std::make_shared<testsupport::FakeVaultAccount>(),
                                         .serviceURL = *platform::URL::parse("https://s.test/"),
                                         .defaults = prefs,
                                         .otherDevicesOn = nullptr,
                                         .backstopOn = nullptr,
                                         .transport = nullptr});
        vestagon::connectWindows(wm, *push, vestagon::AlarmEngine::shared());
    }
};

TEST_F(ServiceHooksTest, ClickedNoticesAndTheAlarmOpenTheirWindows) {
    push->openUnlocks();
    ASSERT_TRUE(wm->isOpen(WindowKind::main));
    (void)windows.last()->spec.root();  // built as the host shows it
    ASSERT_FALSE(panes.empty());
    EXPECT_EQ(panes.back(), vestagon::MainPane::unlocks);

    auto& alarm = vestagon::AlarmEngine::shared();
    alarm.openAlarm();
    EXPECT_TRUE(wm->isOpen(WindowKind::alarm));
    alarm.closeAlarm();
    EXPECT_FALSE(wm->isOpen(WindowKind::alarm));
}

TEST_F(ServiceHooksTest, AfterTheWindowsAreGoneTheHooksDoNothing) {
    wm.reset();
    push->openUnlocks();
    vestagon::AlarmEngine::shared().openAlarm();
    EXPECT_TRUE(windows.made.empty());
}

}  // namespace
