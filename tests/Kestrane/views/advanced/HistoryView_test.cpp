// The history window over a store on virtual time: Locked, Open and Relocked, the window's own closing,
// the list, the empty state, and the detail sheet.
#include <gtest/gtest.h>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/views/advanced/EventDetailLayout.h"
#include "Kestrane/views/advanced/HistoryView.h"
#include "Kestrane/views/advanced/UnlockRecords.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "shared/TextLocale.h"
#include "tests/Kestrane/views/advanced/HistoryTestBed.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using vestagon::HistoryView;
using vestagon::UnlockEvent;

class HistoryViewTest : public historytest::HistoryTestBed {
protected:
    std::vector<vestagon::OtherDeviceNotice> notices;
    int closedWindow = 0;
    int cleared = 0;

    void start() { startWithFingerprint(); }
    UnlockEvent kept(double secondsAgo) {
        UnlockEvent e;
        e.id = platform::UUID::random();
        e.date = platform::Date::now().adding(-secondsAgo);
        testsupport::writable(store->events).modify([&](auto& list) { list.push_back(e); });
        return e;
    }
    /// A new window, as the window manager makes one.
    void open() {
        HistoryView::Sources s;
        s.store = store;
        s.observed = {store.get()};
        s.notices = [this] { return notices; };
        s.clearNotices = [this] { ++cleared; };
        s.closeHistory = [this] { ++closedWindow; };
        present([s] { return View(HistoryView{s}); });
    }
    /// Opens a tile, found by its spoken summary.
    bool openTile(const UnlockEvent& e) {
        const auto entries = vestagon::unlockEntries({e}, nullptr);
        if (!ui->press(entries.front().spokenSummary())) return false;
        rt.runUntilIdle();
        ui->root();
        return true;
    }
};

TEST_F(HistoryViewTest, LockedOpenRelockedAndANewWindowStartsLocked) {
    start();
    const auto e = kept(60);
    open();
    EXPECT_TRUE(store->historyUnlocked.get()) << "Locked: the fingerprint reader starts by itself";
    EXPECT_FALSE(atProof());

    // Open: the sheet, then a relock closes it without a new Touch ID.
    ASSERT_TRUE(openTile(e));
    ASSERT_TRUE(ui->hasSheet());
    store->lockHistory();
    changed();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(atProof());
    EXPECT_FALSE(store->historyUnlocked.get()) << "Relocked: the fingerprint reader waits";

    // The delete-all dialog closes the same way.
    ASSERT_TRUE(ui->press("Use the fingerprint reader"));
    changed();
    ASSERT_TRUE(ui->press("Delete all"));
    rt.runUntilIdle();
    ASSERT_TRUE(ui->alert());
    store->lockHistory();
    changed();
    EXPECT_FALSE(ui->alert());
    EXPECT_EQ(store->events.get().size(), 1u);

    // Going away locks; the next window is Locked again and starts Touch ID.
    ASSERT_TRUE(ui->press("Use the fingerprint reader"));
    changed();
    EXPECT_FALSE(atProof());
    onScreen = false;
    changed();
    EXPECT_FALSE(store->historyUnlocked.get());
    open();
    EXPECT_TRUE(store->historyUnlocked.get());
}

TEST_F(HistoryViewTest, CancelClosesTheWindowThroughTheWindowManager) {
    start();
    auth->biometry = false;
    open();
    EXPECT_TRUE(atProof());
    EXPECT_TRUE(ui->press("Cancel"));
    EXPECT_EQ(closedWindow, 1);
}

TEST_F(HistoryViewTest, TheListTheEmptyStateAndTheTitles) {
    start();
    testsupport::writable(store->historyUnlocked) = true;
    open();
    EXPECT_TRUE(ui->hasText("No unlocks by anyone else"));
    EXPECT_TRUE(!ui->button("Delete all") || ui->isDisabled("Delete all"));

    vestagon::OtherDeviceNotice n;
    n.device = "Ann's Phone";
    n.kind = "armed";
    n.at = platform::Date::now();
    notices = {n};
    changed();
    EXPECT_TRUE(ui->hasText("Ann's Phone"));
    EXPECT_TRUE(!ui->button("Delete all") || ui->isDisabled("Delete all")) << "only notices";
    EXPECT_TRUE(ui->press("Clear"));
    EXPECT_EQ(cleared, 1);

    auto e = kept(60);
    changed();
    ASSERT_TRUE(ui->press("Delete all"));
    rt.runUntilIdle();
    EXPECT_EQ(ui->alert()->title, "Delete every photo?");
    ASSERT_TRUE(ui->pressAlertButton("Cancel"));
    testsupport::writable(store->events).modify([](auto& list) { list[0].openingClips = {"a.mov"}; });
    changed();
    ASSERT_TRUE(ui->press("Delete all"));
    rt.runUntilIdle();
    EXPECT_EQ(ui->alert()->title, "Delete every photo and video?");
    ASSERT_TRUE(ui->pressAlertButton("Delete all"));
    rt.runUntilIdle();
    EXPECT_TRUE(store->events.get().empty());
}

TEST_F(HistoryViewTest, AnIdNoLongerKeptLeavesTheSheetClosed) {
    start();
    testsupport::writable(store->historyUnlocked) = true;
    const auto e = kept(60);
    open();
    const Node* tile = ui->button(vestagon::unlockEntries({e}, nullptr).front().spokenSummary());
    ASSERT_TRUE(tile);
    auto press = tile->as<ButtonData>().action;
    testsupport::writable(store->events) = std::vector<UnlockEvent>{};  // gone before the list is drawn again
    press();
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet());
}

TEST_F(HistoryViewTest, ThousandsOfUnlocksBuildTheTilesNearViewInTheirPlacesAndAnyOpensItsDetail) {
    start();
    testsupport::writable(store->historyUnlocked) = true;
    std::vector<UnlockEvent> events(3000);
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].id = platform::UUID::random();
        events[i].date = platform::Date::now().adding(-3600.0 * static_cast<double>(i));
        events[i].wrongPINs = 2;
    }
    testsupport::writable(store->events) = events;
    open();
    auto tile = [&](std::size_t i) { return ui->button(vestagon::unlockEntry(events[i], nullptr).spokenSummary()); };
    ASSERT_TRUE(tile(0));
    EXPECT_FALSE(tile(1500)) << "a tile far from view is built";
    std::size_t columns = 1;
    while (tile(columns) && tile(columns)->frame.y == tile(0)->frame.y) ++columns;
    const double rowStep = tile(columns)->frame.y - tile(0)->frame.y;
    const Rect first = tile(0)->frame;

    const Node* scroll = ui->find([](const Node& n) { return n.kind == NodeKind::scroll; });
    ASSERT_TRUE(scroll);
    graph->setScrollOffset(scroll->identity, rowStep * static_cast<double>(1500 / columns));
    rt.runUntilIdle();
    ui->root();
    EXPECT_FALSE(tile(0));
    const std::size_t there = 1500 / columns * columns + 1;
    ASSERT_TRUE(tile(there)) << "the tiles scrolled to are not built";
    EXPECT_DOUBLE_EQ(tile(there)->frame.x, tile(there - 1)->frame.maxX() + 16);
    EXPECT_NEAR(tile(there)->frame.y - first.y, rowStep * static_cast<double>(there / columns), 1);

    ASSERT_TRUE(openTile(events[there]));
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText(vestagon::detailDate(events[there].date)));
}

}  // namespace
