// An unlock its report resolved: ended by its guarded window's close when one shows it, else by the program
// one turn after the report, so that its desktop notice never waits for the next unlock.
#include "Kestrane/app/ResolvedUnlockEnd.h"

#include <gtest/gtest.h>

#include "Kestrane/app/WindowManager.h"
#include "tests/support/FakeWindows.h"
#include "tests/support/StoreTestBed.h"

using vestagon::WindowKind;
using vestagon::WindowManager;

namespace {

class ResolvedUnlockEndTest : public testsupport::StoreTestBed {};

TEST_F(ResolvedUnlockEndTest, WithoutAGuardedWindowTheNoticeComesWhenTheUnlockIsReported) {
    armedStore();
    auto ending = vestagon::endResolvedUnlocks(store, [] { return false; });
    platform::UUID first = unlockInHand();
    rt.advance(29);
    EXPECT_TRUE(notifier->notices.empty());
    rt.advance(1);
    rt.runUntilIdle();
    EXPECT_TRUE(store->event(first)->resolved);
    ASSERT_EQ(notifier->notices.size(), 1u) << "posted with the report";
    EXPECT_EQ(notifier->notices[0].kind, "unlocked");
    EXPECT_FALSE(store->unlockInHand());
    EXPECT_EQ(alerts->sent.size(), 1u) << "reported once";

    // The next unlock brings no second notice for the first.
    rt.advance(10);
    platform::UUID second = unlockInHand();
    EXPECT_NE(second, first);
    EXPECT_EQ(notifier->notices.size(), 1u);
    rt.advance(5);
    EXPECT_EQ(store->unlockInHand(), second) << "not reported yet: still in hand";
}

TEST_F(ResolvedUnlockEndTest, AGuardedWindowKeepsTheReportedUnlockInHandUntilItCloses) {
    testsupport::FakeWindows windows;
    auto prefs = platform::Defaults::atPath(dir / "standard.json");
    armedStore();
    WindowManager::Makers makers;
    makers.confirm = [](const std::shared_ptr<vestagon::KestraneStore>&, const vestagon::UnlockEvent&,
                        WindowManager::Action) { return platform::ui::EmptyView(); };
    auto wm = std::make_shared<WindowManager>(store, prefs, windows.maker(), std::move(makers),
                                              WindowManager::Questions{});
    auto ending = vestagon::endResolvedUnlocks(store, [wm] { return wm->isOpen(WindowKind::confirm); });
    platform::UUID id = unlockInHand();
    wm->openConfirm(*store->pendingConfirm.get());
    rt.advance(30);
    rt.runUntilIdle();
    EXPECT_TRUE(store->event(id)->resolved);
    EXPECT_EQ(store->unlockInHand(), id) << "the owner may still prove it was them in the window";
    EXPECT_TRUE(notifier->notices.empty());

    // The person closes the window: the unlock ends there, with its one notice.
    EXPECT_TRUE(windows.last()->userClose());
    rt.runUntilIdle();
    EXPECT_FALSE(store->unlockInHand());
    EXPECT_EQ(notifier->notices.size(), 1u);
    EXPECT_EQ(alerts->sent.size(), 1u) << "the close reports nothing twice";
}

}  // namespace
