// The watched pane: the note when nothing can be watched, the locked card while the guard is on, and the
// list hidden again when the guard turns on or a lock-type signal arrives.
#include <gtest/gtest.h>

#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/views/extras/WatchListLayout.h"
#include "Kestrane/views/extras/WatchedPane.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"
#include "tests/support/FakeBookmarks.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using vestagon::DripFeature;
using vestagon::FeatureFlags;
using vestagon::FeatureSet;
using vestagon::LockSignal;
using vestagon::WatchedPane;
using vestagon::WatchList;

class WatchedPaneTest : public ownertest::OwnerProofTest {
protected:
    testsupport::TempDir files;
    std::shared_ptr<WatchList> list = std::make_shared<WatchList>(dir / "watch-list.json", "com.quorix.vestagon",
                                                                  std::make_shared<testsupport::FakeBookmarks>());
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "flags-defaults.json");
    std::shared_ptr<FeatureFlags> flags = FeatureFlags::make(
        {.serviceURL = *platform::URL::parse("https://vestagon.invalid/"), .defaults = defaults});
    platform::Subject<LockSignal> signals;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    /// Selects the pane (afresh each time, as the advanced window does).
    void select() {
        graph = std::make_unique<ViewGraph>([this] {
            WatchedPane pane;
            pane.store = store;
            pane.watchList = list;
            pane.features = flags;
            pane.lockSignals = signals.publisher();
            pane.listPage = [] { return Text("the list"); };
            return pane;
        });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        settle();
    }
    void open(bool armed, std::set<DripFeature> on = {DripFeature::watched}) {
        start(false, false, armed);
        flags->current = FeatureSet{std::move(on)};
        select();
    }
    bool listShown() { return ui->hasText("the list"); }
    bool locked() { return ui->hasText(WatchedPane::lockedSentence); }
    void reveal() {
        ASSERT_TRUE(ui->press(WatchedPane::showList));
        settle();
        ASSERT_TRUE(ui->hasSheet());
        EXPECT_TRUE(ui->sheet().hasText(WatchedPane::revealSubtitle));
        Inspector sheet = ui->sheet();
        enter(sheet, "", "123456");
        ASSERT_TRUE(listShown());
    }
};

TEST_F(WatchedPaneTest, WithoutEitherSwitchOrATripwireOnlyTheNoteShows) {
    open(false, {});
    EXPECT_TRUE(ui->hasText(WatchedPane::unavailable));
    EXPECT_FALSE(listShown());
    auto place = files / "Documents";
    std::filesystem::create_directories(place);
    ASSERT_EQ(list->createTripwire("Passwords", place.string()), std::nullopt);
    settle();
    EXPECT_FALSE(ui->hasText(WatchedPane::unavailable));
    EXPECT_TRUE(listShown()) << "a saved tripwire keeps the pane";
}

TEST_F(WatchedPaneTest, WhileOffTheListShowsAtOnceAndSignalsChangeNothing) {
    open(false, {DripFeature::tripwires});
    EXPECT_TRUE(listShown());
    EXPECT_FALSE(ui->button(WatchedPane::showList));
    signals.send(LockSignal::locked);
    settle();
    EXPECT_TRUE(listShown());
}

TEST_F(WatchedPaneTest, WhileOnTheListOpensAfterTheProofAndHidesAtEachLockButWake) {
    open(true);
    EXPECT_TRUE(locked());
    EXPECT_FALSE(listShown());

    // Abandoned: the card stays.
    ASSERT_TRUE(ui->press(WatchedPane::showList));
    settle();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().pressShortcut("escape"));
    settle();
    EXPECT_TRUE(locked());

    for (LockSignal signal : {LockSignal::locked, LockSignal::switchedUser, LockSignal::displaySleep, LockSignal::sleep,
                              LockSignal::shutDown}) {
        reveal();
        signals.send(LockSignal::wake);
        settle();
        EXPECT_TRUE(listShown()) << "a wake hides nothing";
        signals.send(signal);
        settle();
        EXPECT_TRUE(locked()) << static_cast<int>(signal);
    }
}

TEST_F(WatchedPaneTest, TurningTheGuardOnHidesTheListAndASelectedPaneStartsHidden) {
    open(true);
    reveal();
    testsupport::writable(store->armed) = false;
    settle();
    EXPECT_TRUE(listShown());
    testsupport::writable(store->armed) = true;
    settle();
    EXPECT_TRUE(locked()) << "off and on again hides it";

    reveal();
    select();
    EXPECT_TRUE(locked()) << "selected again, it starts hidden";
}

}  // namespace
