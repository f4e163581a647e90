// The Unlocks pane over a store on virtual time: the owner proof before anything shows and again after a
// relock, the unlock shown in the detail, its clip player, deleting every unlock, the other devices'
// notices and the unlock log.
#include <gtest/gtest.h>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/views/advanced/UnlocksPane.h"
#include "Kestrane/views/advanced/WasMeDialog.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "shared/TextLocale.h"
#include "tests/Kestrane/views/advanced/HistoryTestBed.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using vestagon::UnlockEvent;
using vestagon::UnlocksPane;
using Purpose = vestagon::KestraneStore::OwnerPurpose;

using historytest::clipName;
using historytest::photoName;
using historytest::videoName;

UnlockEvent unlockAt(platform::Date date) {
    UnlockEvent e;
    e.id = platform::UUID::random();
    e.date = date;
    return e;
}

TEST(SelectedUnlockTest, FocusBeatsSelectionAndAMissingIdFallsToTheFirst) {
    const auto a = unlockAt(platform::Date::fromSince1970(100));
    const auto b = unlockAt(platform::Date::fromSince1970(200));
    const auto gone = platform::UUID::random();
    struct Case {
        const char* name;
        std::vector<UnlockEvent> events;
        std::optional<platform::UUID> focus, selected;
        std::optional<platform::UUID> shown;
    };
    const std::vector<Case> cases{
        {"nothing wanted", {a, b}, std::nullopt, std::nullopt, a.id},
        {"the selection", {a, b}, std::nullopt, b.id, b.id},
        {"the focus wins", {a, b}, a.id, b.id, a.id},
        {"a focus that is gone falls to the first, not the selection", {a, b}, gone, b.id, a.id},
        {"a selection that is gone", {a, b}, std::nullopt, gone, a.id},
        {"none kept", {}, a.id, b.id, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = vestagon::selectedUnlock(c.events, c.focus, c.selected);
        EXPECT_EQ(got ? std::optional<platform::UUID>(got->id) : std::nullopt, c.shown) << c.name;
    }
}

TEST(HistoryWordingTest, ClipsOverAllUnlocksNameVideos) {
    auto plain = unlockAt(platform::Date::fromSince1970(100));
    auto filmed = plain;
    filmed.videoFile = "A.mov";
    auto opening = plain;
    opening.openingClips = {"B.mov", "C.mov"};
    EXPECT_EQ(vestagon::deleteAllTitle({plain}), "Delete every photo?");
    EXPECT_EQ(vestagon::deleteAllTitle({plain, filmed}), "Delete every photo and video?");
    EXPECT_EQ(vestagon::historyProofDetail({plain}, "your Vestagon PIN"),
              "Seeing the photos here takes your Vestagon PIN, never your login password.");
    EXPECT_EQ(vestagon::historyProofDetail({opening, plain}, "your Vestagon PIN"),
              "Seeing the photos and videos here takes your Vestagon PIN, never your login password.");
    EXPECT_EQ(vestagon::clipFile(plain), std::nullopt);
    EXPECT_EQ(vestagon::clipFile(filmed), "A.mov");
    opening.videoFile = "A.mov";
    EXPECT_EQ(vestagon::clipFile(opening), "C.mov") << "the newest opening clip before the unlock's own";
}

class UnlocksPaneTest : public historytest::HistoryTestBed {
protected:
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir.path() / "defaults.json");
    std::shared_ptr<vestagon::UnlockLog> log;
    std::optional<platform::UUID> focus;
    std::vector<vestagon::OtherDeviceNotice> notices;
    int leaves = 0;
    int cleared = 0;

    void start() {
        startWithFingerprint();
        log = std::make_shared<vestagon::UnlockLog>(dir.path() / "unlock-log.json", defaults);
    }
    void show() {
        UnlocksPane::Sources s;
        s.store = store;
        s.observed = {store.get(), log.get()};
        s.log = log;
        s.notices = [this] { return notices; };
        s.clearNotices = [this] { ++cleared; };
        present([this, s] {
            return View(UnlocksPane{s, Binding<std::optional<platform::UUID>>::to(focus), [this] { ++leaves; }});
        });
    }
    bool atList() { return ui->button("That was me…") != nullptr; }
    /// The unlock whose cell is marked selected.
    std::optional<platform::UUID> selectedCell() {
        for (const auto& e : store->events.get()) {
            const Node* cell = cellOf(e.id);
            if (cell && (cell->semantics.traits & traitSelected)) return e.id;
        }
        return std::nullopt;
    }
    /// A cell by its spoken summary.
    const Node* cellOf(const platform::UUID& id) {
        for (const auto& entry : vestagon::unlockEntries(store->events.get(), nullptr))
            if (entry.id == id) return ui->byAccessibilityLabel(entry.spokenSummary());
        return nullptr;
    }
    bool select(const platform::UUID& id) {
        for (const auto& entry : vestagon::unlockEntries(store->events.get(), nullptr))
            if (entry.id == id && ui->press(entry.spokenSummary())) {
                rt.runUntilIdle();
                ui->root();
                return true;
            }
        return false;
    }
};

TEST_F(UnlocksPaneTest, FingerprintProvesAtFirstShowingButWaitsAfterARelockThatClosesEverything) {
    start();
    auto a = unlockAt(platform::Date::now().adding(-60));
    a.videoFile = videoName(a);
    file(videoName(a));
    testsupport::writable(store->events) = std::vector<UnlockEvent>{a};
    show();
    EXPECT_TRUE(store->historyUnlocked.get()) << "the fingerprint reader started by itself and passed";
    ASSERT_TRUE(atList());
    ASSERT_EQ(players.files(), std::vector<std::string>{videoName(a)});

    // Each open presentation closes with the relock, the player is paused and dropped.
    for (const char* opens : {"That was me…", "Delete all"}) {
        SCOPED_TRACE(opens);
        if (!atList()) {
            ASSERT_TRUE(ui->press("Use the fingerprint reader")) << "the owner starts it";
            changed();
        }
        ASSERT_TRUE(atList());
        auto player = players.made.back();
        const int pausesBefore = player->pauses;
        ASSERT_TRUE(ui->press(opens));
        rt.runUntilIdle();
        ASSERT_TRUE(ui->alert());
        store->lockHistory();
        changed();
        EXPECT_FALSE(ui->alert());
        EXPECT_TRUE(atProof());
        EXPECT_GT(player->pauses, pausesBefore);
        EXPECT_FALSE(store->historyUnlocked.get()) << "no the fingerprint reader by itself after a relock";
        EXPECT_EQ(store->events.get().size(), 1u);
    }
    // Back open: a new player for the clip.
    const std::size_t made = players.made.size();
    ASSERT_TRUE(ui->press("Use the fingerprint reader"));
    changed();
    EXPECT_TRUE(atList());
    EXPECT_EQ(players.made.size(), made + 1);
}

TEST_F(UnlocksPaneTest, OpenAtOnceWhenUnlockedElseAFreshProofAndCancelLeaves) {
    start();
    auth->biometry = false;  // the proof stops at the PIN
    testsupport::writable(store->events) = std::vector<UnlockEvent>{unlockAt(platform::Date::now())};
    testsupport::writable(store->proofs).modify([](auto& proofs) { proofs[Purpose::history].pinPassed = true; });
    show();
    EXPECT_FALSE(store->proofs.get().contains(Purpose::history)) << "a kept proof is forgotten";
    EXPECT_TRUE(atProof());
    EXPECT_TRUE(ui->press("Cancel"));
    EXPECT_EQ(leaves, 1);

    testsupport::writable(store->historyUnlocked) = true;
    show();
    EXPECT_TRUE(atList());
}

TEST_F(UnlocksPaneTest, TheDetailFollowsFocusThenSelectionAndItsClip) {
    start();
    testsupport::writable(store->historyUnlocked) = true;
    const platform::Date now = platform::Date::now();
    auto older = unlockAt(now.adding(-7200));
    auto newer = unlockAt(now.adding(-60));
    older.videoFile = videoName(older);
    newer.videoFile = videoName(newer);  // never written
    file(videoName(older));
    testsupport::writable(store->events) = std::vector<UnlockEvent>{newer, older};
    focus = older.id;
    show();
    EXPECT_EQ(selectedCell(), older.id) << "the focus";
    EXPECT_EQ(players.files(), std::vector<std::string>{videoName(older)});
    EXPECT_TRUE(ui->hasText("5-second video"));

    // A select clears the focus; the newer unlock's clip is missing: the old player is paused and none made.
    ASSERT_TRUE(select(newer.id));
    EXPECT_EQ(focus, std::nullopt);
    EXPECT_EQ(selectedCell(), newer.id);
    EXPECT_EQ(players.made.size(), 1u);
    EXPECT_EQ(players.made[0]->pauses, 1);
    EXPECT_FALSE(ui->hasText("5-second video"));

    // A clip that arrives late for the selected unlock makes its player.
    file(clipName(newer, 1));
    testsupport::writable(store->events).modify([&](auto& list) { list[0].openingClips = {clipName(newer, 1)}; });
    changed();
    EXPECT_EQ(players.files(), (std::vector<std::string>{videoName(older), clipName(newer, 1)}));
    EXPECT_TRUE(ui->hasText("5-second video"));

    // A focus set again wins over the selection.
    focus = older.id;
    changed();
    EXPECT_EQ(selectedCell(), older.id);
    EXPECT_EQ(players.made.back()->file.filename(), videoName(older));

    // Off the screen the player is paused.
    auto player = players.made.back();
    const int pauses = player->pauses;
    onScreen = false;
    changed();
    EXPECT_GT(player->pauses, pauses);
    EXPECT_EQ(player->plays, 0) << "the pane never starts a clip";
}

TEST_F(UnlocksPaneTest, NoDetailAndNoPlayerWithoutUnlocks) {
    start();
    testsupport::writable(store->historyUnlocked) = true;
    show();
    EXPECT_TRUE(ui->hasText("No unlocks by anyone else"));
    EXPECT_FALSE(ui->button("Delete all"));
    EXPECT_TRUE(ui->hasText("Select an unlock to see its photo."));
    EXPECT_TRUE(players.made.empty());
}

TEST_F(UnlocksPaneTest, DeleteAllDeletesAndCancelKeeps) {
    start();
    testsupport::writable(store->historyUnlocked) = true;
    auto a = unlockAt(platform::Date::now());
    a.photoFiles = {photoName(a)};
    file(photoName(a));
    testsupport::writable(store->events) = std::vector<UnlockEvent>{a};
    show();
    ASSERT_TRUE(ui->press("Delete all"));
    rt.runUntilIdle();
    ASSERT_TRUE(ui->alert());
    EXPECT_EQ(ui->alert()->title, "Delete every photo?");
    ASSERT_TRUE(ui->pressAlertButton("Cancel"));
    rt.runUntilIdle();
    EXPECT_FALSE(ui->alert());
    EXPECT_EQ(store->events.get().size(), 1u);

    ASSERT_TRUE(ui->press("Delete all"));
    rt.runUntilIdle();
    ASSERT_TRUE(ui->pressAlertButton("Delete all"));
    rt.runUntilIdle();
    EXPECT_TRUE(store->events.get().empty());
    EXPECT_FALSE(
        std::filesystem::exists(testsupport::KestraneStoreProbe{*store}.parts().vault->photos() / photoName(a)));
}

TEST_F(UnlocksPaneTest, ADialogButtonPressedAfterARelockDoesNothing) {
    start();
    auto a = unlockAt(platform::Date::now());
    testsupport::writable(store->events) = std::vector<UnlockEvent>{a};
    for (const auto& [opens, button] : std::vector<std::pair<std::string, std::string>>{
             {"That was me…", vestagon::wasMeButtonTitle(a)}, {"Delete all", "Delete all"}}) {
        SCOPED_TRACE(opens);
        testsupport::writable(store->historyUnlocked) = true;
        show();
        ASSERT_TRUE(ui->press(opens));
        rt.runUntilIdle();
        ASSERT_TRUE(ui->alert());
        const Node* pressed = ui->alertContent().button(button);
        ASSERT_TRUE(pressed);
        auto action = pressed->as<ButtonData>().action;
        store->lockHistory();  // the press arrives before the dialog is closed
        action();
        rt.runUntilIdle();
        EXPECT_EQ(store->events.get().size(), 1u);
    }
}

TEST_F(UnlocksPaneTest, NoticesClearAndTheLogIsPrunedClearedAndStoresIncludeOwn) {
    start();
    testsupport::writable(store->historyUnlocked) = true;
    const platform::Date now = platform::Date::now();
    log->entries = std::vector<vestagon::UnlockLogEntry>{
        {platform::UUID::random(), now.adding(-3600), vestagon::UnlockLogEntry::Outcome::confirmed, 0},
        {platform::UUID::random(), now.adding(-40 * 86400.0), vestagon::UnlockLogEntry::Outcome::confirmed, 0}};
    vestagon::OtherDeviceNotice n;
    n.device = "Ann's Phone";
    n.kind = "armed";
    n.at = now;
    notices = {n};
    show();
    EXPECT_EQ(log->entries.get().size(), 1u) << "pruned when shown";
    EXPECT_TRUE(ui->hasText("Ann's Phone"));
    EXPECT_TRUE(ui->press("Clear"));
    EXPECT_EQ(cleared, 1);

    ASSERT_TRUE(ui->flip("Include your own unlocks"));
    rt.runUntilIdle();
    EXPECT_TRUE(log->includeOwn.get());
    EXPECT_EQ(defaults->boolForKey(vestagon::UnlockLog::includeOwnKey), true);

    ASSERT_TRUE(ui->press("Clear the log"));
    rt.runUntilIdle();
    EXPECT_TRUE(log->entries.get().empty());
    auto written = platform::readFile(dir.path() / "unlock-log.json");
    ASSERT_TRUE(written.ok());
    auto json = platform::parseJson(platform::stringFrom(*written.data));
    ASSERT_TRUE(json);
    EXPECT_TRUE(json->is_array() && json->empty()) << "an empty array on disk";
}

}  // namespace
