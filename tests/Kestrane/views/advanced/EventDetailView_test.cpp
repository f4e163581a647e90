// The history's detail sheet: what it takes from the unlock it was opened with and from the store's copy,
// its clip player, its height, and That was me.
#include <gtest/gtest.h>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/views/advanced/EventDetailView.h"
#include "Kestrane/views/advanced/WasMeDialog.h"
#include "platform/foundation/Files.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "shared/TextLocale.h"
#include "tests/Kestrane/views/advanced/HistoryTestBed.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using vestagon::EventDetailView;
using vestagon::UnlockEvent;

using historytest::clipName;
using historytest::videoName;

TEST(EventDetailStateTest, LinesFollowTheStoresCopyPhotoAndDateTheOpenedOne) {
    UnlockEvent opened;
    opened.id = platform::UUID::random();
    opened.date = platform::Date::fromSince1970(1000);
    opened.photoFiles = {"p.jpg"};
    opened.photoProblem = UnlockEvent::PhotoProblem::dark;
    UnlockEvent current = opened;
    current.date = platform::Date::fromSince1970(2000);
    current.photoProblem = std::nullopt;
    current.trigger = UnlockEvent::Trigger{"watched-file", "Tax.pdf"};
    current.location = vestagon::UnlockLocation{38.7, -9.1, 20, "Lisbon"};
    current.vault = UnlockEvent::VaultState::saved;
    int reads = 0;
    vestagon::PhotoReader photo = [&](const std::string& name) -> std::optional<Bitmap> {
        ++reads;
        if (name != "p.jpg") return std::nullopt;
        return Bitmap::filled(4, 3, 0x808080);
    };

    auto s = vestagon::eventDetailState(opened, current, photo, false);
    EXPECT_TRUE(s.image);
    EXPECT_EQ(s.problem, vestagon::photoProblemWords(UnlockEvent::PhotoProblem::dark))
        << "the dark note over the photo";
    EXPECT_EQ(s.date, opened.date);
    EXPECT_EQ(s.opened, "Someone opened 'Tax.pdf' on your computer.");
    EXPECT_TRUE(s.isOpening);
    EXPECT_EQ(s.location->place, "Lisbon");
    EXPECT_EQ(s.vaultLine, "Saved to your web vault");
    EXPECT_FALSE(s.showsClip);

    // No photo file and no recorded problem: the camera sentence; an unreadable file the same.
    opened.photoFiles = {};
    opened.photoProblem = std::nullopt;
    s = vestagon::eventDetailState(opened, opened, photo, true);
    EXPECT_EQ(s.problem, "No photo: the camera couldn't be used.");
    EXPECT_EQ(s.vaultLine, std::nullopt);
    EXPECT_TRUE(s.showsClip);
    opened.photoFiles = {"unreadable.jpg"};
    s = vestagon::eventDetailState(opened, opened, photo, false);
    EXPECT_FALSE(s.image);
    EXPECT_EQ(s.problem, "No photo: the camera couldn't be used.");

    const std::vector<std::pair<UnlockEvent::VaultState, std::optional<std::string>>> lines{
        {UnlockEvent::VaultState::none, std::nullopt},
        {UnlockEvent::VaultState::queued, "Saving to your web vault"},
        {UnlockEvent::VaultState::saved, "Saved to your web vault"},
        {UnlockEvent::VaultState::rejected, "Couldn't be saved to your web vault"}};
    for (const auto& [state, line] : lines) EXPECT_EQ(vestagon::vaultLine(state), line);
}

class EventDetailViewTest : public historytest::HistoryTestBed {
protected:
    int closes = 0;
    int guardedCloses = 0;

    void show(const UnlockEvent& event) {
        present([this, event] {
            return View(EventDetailView{store, event, [this] { ++closes; }, nullptr, [this] { ++guardedCloses; }});
        });
    }
    /// The height the sheet is framed to.
    std::optional<double> height() {
        const Node* frame = ui->find([](const Node& n) {
            return n.kind == NodeKind::frame && n.as<FrameData>().spec.width == EventDetailView::width;
        });
        if (!frame) return std::nullopt;
        return frame->as<FrameData>().spec.height;
    }
    bool clipShown() {
        return ui->find([](const Node& n) { return n.kind == NodeKind::native; }) != nullptr;
    }
};

TEST_F(EventDetailViewTest, ThreeClipsPlayTheLastOpeningClipInTheTallSheet) {
    launchStore();
    UnlockEvent e;
    e.id = platform::UUID::random();
    e.date = platform::Date::now();
    e.openingClips = {clipName(e, 1), clipName(e, 2)};
    e.videoFile = videoName(e);
    for (const auto& name : {clipName(e, 1), clipName(e, 2), videoName(e)}) file(name);
    testsupport::writable(store->events) = std::vector<UnlockEvent>{e};
    show(e);
    EXPECT_EQ(vestagon::clipCount(e), 3);
    EXPECT_EQ(players.files(), std::vector<std::string>{clipName(e, 2)}) << "the last opening clip";
    EXPECT_TRUE(clipShown());
    EXPECT_EQ(height(), 720);
    ASSERT_TRUE(ui->press("That was me"));
    rt.runUntilIdle();
    ASSERT_TRUE(ui->alert());
    EXPECT_EQ(ui->alert()->title, "Was this you?");
    EXPECT_TRUE(ui->alertContent().button("Yes, delete these photos and videos"));

    onScreen = false;
    changed();
    EXPECT_GE(players.made[0]->pauses, 1) << "paused when the sheet goes away";
}

TEST_F(EventDetailViewTest, WithoutClipsItIsShortAndALateClipBringsThePlayer) {
    launchStore();
    UnlockEvent e;
    e.id = platform::UUID::random();
    e.date = platform::Date::now();
    testsupport::writable(store->events) = std::vector<UnlockEvent>{e};
    show(e);
    EXPECT_EQ(height(), 560);
    EXPECT_FALSE(clipShown());

    // Recorded, but its file is not there yet: tall, still no clip area.
    testsupport::writable(store->events).modify([&](auto& list) { list[0].videoFile = videoName(e); });
    changed();
    EXPECT_EQ(height(), 720);
    EXPECT_FALSE(clipShown());
    EXPECT_TRUE(players.made.empty());

    // A newer clip whose file is there replaces the player.
    file(clipName(e, 1));
    testsupport::writable(store->events).modify([&](auto& list) { list[0].openingClips = {clipName(e, 1)}; });
    changed();
    EXPECT_EQ(players.files(), std::vector<std::string>{clipName(e, 1)});
    EXPECT_TRUE(clipShown());
    EXPECT_EQ(players.made[0]->plays, 0) << "the owner starts it";

    // The unlock gone from the store: everything falls back to the copy it was opened with.
    testsupport::writable(store->events) = std::vector<UnlockEvent>{};
    changed();
    EXPECT_EQ(height(), 560);
}

TEST_F(EventDetailViewTest, ThatWasMeOnTheUnlockInHandClosesTheGuardedWindowAndCloseAlwaysRuns) {
    armedStore();
    const auto inHand = unlockInHand();
    UnlockEvent other;
    other.id = platform::UUID::random();
    other.date = platform::Date::now().adding(-600);
    testsupport::writable(store->events).modify([&](auto& list) { list.push_back(other); });
    testsupport::writable(store->historyUnlocked) = true;

    struct Case {
        const char* name;
        UnlockEvent event;
        int guardedCloses;
    };
    const std::vector<Case> cases{
        {"another unlock", other, 0},
        {"the unlock in hand", front(), 1},
        {"one no longer kept", other, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int closesBefore = closes;
        testsupport::writable(store->historyUnlocked) = true;
        show(c.event);
        ASSERT_TRUE(ui->press("That was me"));
        rt.runUntilIdle();
        ASSERT_TRUE(ui->pressAlertButton(vestagon::wasMeButtonTitle(c.event)));
        rt.runUntilIdle();
        EXPECT_EQ(guardedCloses, c.guardedCloses);
        EXPECT_EQ(closes, closesBefore + 1) << "close runs in every case";
    }
    EXPECT_FALSE(store->unlockInHand().has_value() && *store->unlockInHand() == inHand);
}

TEST_F(EventDetailViewTest, APressAfterARelockResolvesNothing) {
    launchStore();
    UnlockEvent e;
    e.id = platform::UUID::random();
    e.date = platform::Date::now();
    testsupport::writable(store->events) = std::vector<UnlockEvent>{e};
    testsupport::writable(store->historyUnlocked) = true;
    show(e);
    ASSERT_TRUE(ui->press("That was me"));
    rt.runUntilIdle();
    ASSERT_TRUE(ui->alert());
    store->lockHistory();
    ASSERT_TRUE(ui->pressAlertButton("Yes, delete these photos"));
    rt.runUntilIdle();
    EXPECT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(closes, 1);
}

}  // namespace
