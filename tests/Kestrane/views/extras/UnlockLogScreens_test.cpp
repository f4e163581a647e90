// The unlock log's words and layout, the sheet behind the history proof, and the check-in row.
#include <gtest/gtest.h>

#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/views/extras/CheckInRow.h"
#include "Kestrane/views/extras/UnlockLogLayout.h"
#include "Kestrane/views/extras/UnlockLogView.h"
#include "platform/foundation/Files.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using vestagon::CheckInRow;
using vestagon::Theme;
using vestagon::UnlockLog;
using vestagon::UnlockLogEntry;
using vestagon::UnlockLogLayout;
using vestagon::UnlockLogView;
using Outcome = UnlockLogEntry::Outcome;
using Purpose = vestagon::KestraneStore::OwnerPurpose;

// 2026-06-01 16:00 UTC, noon in New York.
const platform::Date noon = platform::Date::fromSince1970(1780329600);

TEST(UnlockOutcomeWordsTest, OnlyConfirmedUnlocksCountWrongTries) {
    struct Case {
        const char* outcome;
        std::int64_t tries;
        const char* words;
    };
    const Case cases[] = {
        {"confirmed", 0, "Confirmed by you"},
        {"confirmed", -2, "Confirmed by you"},
        {"confirmed", 1, "Confirmed by you, after 1 wrong try"},
        {"confirmed", 3, "Confirmed by you, after 3 wrong tries"},
        {"wrong-pin", 2, "Wrong PIN, not confirmed"},
        {"unconfirmed", 4, "Not confirmed"},
        {"something else", 0, "Not confirmed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vestagon::unlockOutcomeWords(c.outcome, c.tries), c.words) << c.outcome << " " << c.tries;
}

std::vector<UnlockLogEntry> threeEntries() {
    return {{platform::UUID::random(), noon.adding(-3600), Outcome::confirmed, 1},
            {platform::UUID::random(), noon.adding(-86400), Outcome::wrongPIN, 2},
            {platform::UUID::random(), noon.adding(-5 * 86400), Outcome::unconfirmed, 0}};
}

int dots(Inspector& ui) { return static_cast<int>(ui.components("SignalDot").size()); }

TEST(UnlockLogLayoutTest, RowsCarryARedDotOnlyWhenNotConfirmedAndTheEmptyLogHasNoClearButton) {
    platform::VirtualRuntime rt;
    vestagon::ScopedTextLocale pin("en_US", "America/New_York");
    UnlockLogLayout::State state{vestagon::unlockLogRows(threeEntries(), noon), false, false};
    std::vector<std::string> calls;
    ViewGraph graph([&] {
        return UnlockLogLayout{
            state, {[&](bool on) { calls.push_back(on ? "own on" : "own off"); }, [&] { calls.push_back("clear"); }}};
    });
    Inspector ui(graph);
    ASSERT_EQ(state.rows.size(), 3u);
    EXPECT_EQ(state.rows[0].flagged, false);
    EXPECT_TRUE(ui.hasText("Today at 11:00\u202fAM"));
    EXPECT_TRUE(ui.hasText("Yesterday at 12:00\u202fPM"));
    EXPECT_TRUE(ui.hasText("Confirmed by you, after 1 wrong try"));
    EXPECT_EQ(dots(ui), 2);
    EXPECT_TRUE(ui.hasText("Unlock log"));
    EXPECT_TRUE(ui.flip(UnlockLogLayout::includeOwnTitle));
    EXPECT_TRUE(ui.press("Clear the log"));
    EXPECT_EQ(calls, (std::vector<std::string>{"own on", "clear"}));

    // In the pane the header is left out; the rest is the same.
    state.inPane = true;
    graph.setNeedsRender();
    EXPECT_FALSE(ui.hasText("Unlock log"));
    EXPECT_FALSE(ui.textContaining("Kept on this computer only."));
    EXPECT_TRUE(ui.button("Clear the log"));
    EXPECT_TRUE(ui.toggle(UnlockLogLayout::includeOwnTitle));

    state.rows.clear();
    graph.setNeedsRender();
    EXPECT_TRUE(ui.hasText(UnlockLogLayout::emptyText));
    EXPECT_FALSE(ui.button("Clear the log"));
    EXPECT_EQ(dots(ui), 0);
}

TEST(CheckInRowTest, MarksTheChoiceAndCallsSetOnEveryPress) {
    platform::VirtualRuntime rt;
    int minutes = 0;
    std::vector<int> calls;
    ViewGraph graph([&] { return CheckInRow{minutes, [&](int m) { calls.push_back(m); }}; });
    Inspector ui(graph);
    auto selected = [&] {
        std::vector<std::string> out;
        ui.root().visit([&](const Node& n) {
            if (n.kind == NodeKind::button && (n.semantics.traits & traitSelected)) out.push_back(n.joinedText());
            return true;
        });
        return out;
    };
    EXPECT_EQ(selected(), std::vector<std::string>{"Off"});
    EXPECT_EQ(ui.colorOf("Off"), Theme::raised);
    EXPECT_EQ(ui.colorOf("5 min"), Theme::ink);
    for (const char* title : {"Off", "5 min", "10 min", "15 min", "30 min", "Off"}) EXPECT_TRUE(ui.press(title));
    EXPECT_EQ(calls, (std::vector<int>{0, 5, 10, 15, 30, 0})) << "the marked one calls too";
    minutes = 15;
    graph.setNeedsRender();
    EXPECT_EQ(selected(), std::vector<std::string>{"15 min"});
}

/// The sheet as the settings window shows it.
struct LogSheetHost {
    static constexpr StateKey<bool> kShown{"shown"};
    std::function<View()> content;
    View body(ViewContext& ctx) const {
        auto shown = ctx.state(kShown, true);
        return Text("Settings").sheet(shown, content);
    }
};

class UnlockLogViewTest : public ownertest::OwnerProofTest {
protected:
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "log-defaults.json");
    std::shared_ptr<UnlockLog> log = std::make_shared<UnlockLog>(
        dir / "unlock-log.json", defaults, [] { return noon; }, "America/New_York");
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    /// With `proofKept` a passed history proof is kept when the sheet opens.
    void open(bool historyUnlocked, bool proofKept = false) {
        start(false, false, false);
        testsupport::writable(store->historyUnlocked) = historyUnlocked;
        if (proofKept)
            testsupport::writable(store->proofs) = std::map<Purpose, vestagon::OwnerProof>{
                {Purpose::history, {.pinPassed = true}}};
        log->entries = threeEntries();
        graph = std::make_unique<ViewGraph>(
            [this] { return LogSheetHost{[this] { return View(UnlockLogView(store, log, [] { return noon; })); }}; });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        settle();
    }
    bool logShown() { return ui->hasSheet() && ui->sheet().hasText("Include your own unlocks"); }
};

TEST_F(UnlockLogViewTest, AnOpenHistoryShowsTheLogAtOnce) {
    open(true);
    EXPECT_TRUE(logShown());
    EXPECT_TRUE(touch.reasons.empty());
}

TEST_F(UnlockLogViewTest, OtherwiseTheProofComesFirstAndCancellingClosesTheSheet) {
    open(false, true);
    EXPECT_EQ(store->proofs.get().count(Purpose::history), 0u) << "asked afresh";
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_FALSE(logShown());
    EXPECT_TRUE(ui->sheet().hasText("To see the unlock log. Not your login password."));
    ASSERT_TRUE(ui->sheet().press("Cancel"));
    settle();
    EXPECT_FALSE(ui->hasSheet());
}

TEST_F(UnlockLogViewTest, AProofShowsTheLogAndALockedHistoryHidesItAgain) {
    open(false);
    Inspector sheet = ui->sheet();
    enter(sheet, "", "123456");
    ASSERT_TRUE(logShown());
    EXPECT_TRUE(store->historyUnlocked.get());

    testsupport::writable(store->historyUnlocked) = false;
    settle();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_FALSE(logShown());
    EXPECT_TRUE(ui->sheet().hasText("To see the unlock log. Not your login password."));
}

TEST_F(UnlockLogViewTest, ClearingLeavesAnEmptyListOnDiskAndTheEmptyText) {
    open(true);
    ASSERT_TRUE(ui->sheet().flip("Include your own unlocks"));
    settle();
    EXPECT_TRUE(log->includeOwn.get());
    ASSERT_TRUE(ui->sheet().press("Clear the log"));
    settle();
    EXPECT_TRUE(log->entries.get().empty());
    EXPECT_EQ(platform::readFile(dir / "unlock-log.json").data.value_or(platform::Data{}), platform::dataFrom("[]"));
    EXPECT_TRUE(ui->sheet().hasText(UnlockLogLayout::emptyText));
    EXPECT_FALSE(ui->sheet().button("Clear the log"));
}

}  // namespace
