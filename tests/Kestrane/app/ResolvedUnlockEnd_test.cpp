// The program ends an unlock in hand once its report resolved it, so that its desktop notice comes with the
// report rather than with the next unlock.
#include "Kestrane/app/ResolvedUnlockEnd.h"

#include <gtest/gtest.h>

#include "tests/support/StoreTestBed.h"

namespace {

class ResolvedUnlockEndTest : public testsupport::StoreTestBed {};

TEST_F(ResolvedUnlockEndTest, TheNoticeOfAnUnconfirmedUnlockComesWhenItIsReported) {
    armedStore();
    auto ending = vestagon::endResolvedUnlocks(store);
    platform::UUID first = unlockInHand();
    rt.advance(29);
    EXPECT_TRUE(notifier->notices.empty());
    rt.advance(1);
    rt.runUntilIdle();
    EXPECT_TRUE(store->event(first)->resolved);
    ASSERT_EQ(notifier->notices.size(), 1u) << "posted with the report";
    EXPECT_EQ(notifier->notices[0].kind, "unlocked");
    EXPECT_FALSE(store->currentUnlockID);
    EXPECT_EQ(alerts->sent.size(), 1u) << "reported once";

    // The next unlock brings no second notice for the first.
    rt.advance(10);
    platform::UUID second = unlockInHand();
    EXPECT_NE(second, first);
    EXPECT_EQ(notifier->notices.size(), 1u);
    rt.advance(5);
    EXPECT_EQ(store->currentUnlockID, second) << "not reported yet: still in hand";
}

}  // namespace
