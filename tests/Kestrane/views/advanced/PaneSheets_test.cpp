// The That-was-me dialog over a store with kept unlocks, and the pane sheet's Done bar.
#include <gtest/gtest.h>

#include "Kestrane/views/advanced/PaneSheet.h"
#include "Kestrane/views/advanced/WasMeDialog.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "tests/support/StoreTestBed.h"

namespace {

using namespace platform::ui;
using vestagon::UnlockEvent;
using vestagon::WasMeDialog;

TEST(WasMeWordsTest, ButtonByVideosAndMessageByVault) {
    struct Case {
        std::optional<std::string> own;
        std::size_t openingClips;
        const char* title;
    };
    const Case cases[] = {{std::nullopt, 0, "Yes, delete these photos"},
                          {"A.mov", 0, "Yes, delete these photos and the video"},
                          {std::nullopt, 1, "Yes, delete these photos and the video"},
                          {"A.mov", 1, "Yes, delete these photos and videos"},
                          {std::nullopt, 2, "Yes, delete these photos and videos"}};
    for (const auto& c : cases) {
        UnlockEvent e;
        e.videoFile = c.own;
        e.openingClips.assign(c.openingClips, "clip.mov");
        EXPECT_EQ(vestagon::wasMeButtonTitle(e), c.title);
    }
    UnlockEvent e;
    EXPECT_EQ(vestagon::wasMeMessage(e),
              "They're deleted from this computer. Any email alert already sent stays in your inbox.");
    for (auto state :
         {UnlockEvent::VaultState::queued, UnlockEvent::VaultState::saved, UnlockEvent::VaultState::rejected}) {
        e.vault = state;
        EXPECT_EQ(vestagon::wasMeMessage(e),
                  "They're deleted from this computer and from your web vault. Any email "
                  "alert "
                  "already sent stays in your inbox.");
    }
}

/// A pane that keeps its own optional unlock and applies the dialog to its content.
struct DialogPane {
    static constexpr StateKey<std::optional<UnlockEvent>> kWasMe{"wasMe"};
    std::shared_ptr<vestagon::KestraneStore> store;
    std::function<void()> closeGuarded;
    std::optional<UnlockEvent>* opened;
    View body(ViewContext& ctx) const {
        auto wasMe = ctx.state(kWasMe, std::nullopt);
        if (*opened) {
            wasMe.set(*opened);
            opened->reset();
        }
        return Text(wasMe.get() ? "open" : "closed").modifier(WasMeDialog{store, wasMe, closeGuarded});
    }
};

class WasMeDialogTest : public testsupport::StoreTestBed {
protected:
    int guardedClosed = 0;
    std::optional<UnlockEvent> toOpen;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void show() {
        graph = std::make_unique<ViewGraph>([this] { return DialogPane{store, [this] { ++guardedClosed; }, &toOpen}; });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
    }
    void openFor(const platform::UUID& id) {
        for (const auto& e : store->events.get())
            if (e.id == id) toOpen = e;
        graph->setNeedsRender();
        rt.runUntilIdle();
        ASSERT_TRUE(ui->alert());
    }
    bool listed(const platform::UUID& id) {
        for (const auto& e : store->events.get())
            if (e.id == id) return true;
        return false;
    }
};

TEST_F(WasMeDialogTest, ConfirmingTheUnlockInHandClosesTheGuardedWindowAnOlderOneLeavesIt) {
    armedStore();
    const auto older = unlockInHand();
    rt.advance(5);
    const auto inHand = unlockInHand();
    testsupport::writable(store->historyUnlocked) = true;
    show();

    openFor(older);
    EXPECT_EQ(ui->alert()->title, "Was this you?");
    EXPECT_TRUE(ui->pressAlertButton("Yes, delete these photos"));
    rt.runUntilIdle();
    EXPECT_FALSE(listed(older));
    EXPECT_EQ(guardedClosed, 0) << "an older unlock leaves the guarded window";
    EXPECT_FALSE(ui->alert());
    EXPECT_TRUE(ui->hasText("closed"));

    openFor(inHand);
    EXPECT_TRUE(ui->pressAlertButton("Yes, delete these photos"));
    rt.runUntilIdle();
    EXPECT_FALSE(listed(inHand));
    EXPECT_EQ(guardedClosed, 1);
}

TEST_F(WasMeDialogTest, DismissingDeletesNothing) {
    armedStore();
    const auto id = unlockInHand();
    testsupport::writable(store->historyUnlocked) = true;
    show();
    openFor(id);
    ui->alert()->dismiss();
    rt.runUntilIdle();
    EXPECT_FALSE(ui->alert());
    EXPECT_TRUE(ui->hasText("closed"));
    EXPECT_TRUE(listed(id));
    EXPECT_EQ(guardedClosed, 0);
}

struct SheetHost {
    static constexpr StateKey<bool> kShown{"shown"};
    View body(ViewContext& ctx) const {
        auto shown = ctx.state(kShown, true);
        return Text(shown.get() ? "sheet up" : "sheet down").sheet(shown, [] {
            return View(vestagon::PaneSheet{[] { return Text("Email alerts"); }});
        });
    }
};

TEST(PaneSheetTest, DoneAndEscapeCloseTheSheet) {
    platform::VirtualRuntime rt;
    for (bool byEscape : {false, true}) {
        ViewGraph graph([] { return SheetHost{}; });
        Inspector ui(graph);
        ASSERT_TRUE(ui.hasSheet());
        EXPECT_TRUE(ui.sheet().hasText("Email alerts"));
        EXPECT_TRUE(byEscape ? ui.sheet().pressShortcut("escape") : ui.sheet().press("Done"));
        rt.runUntilIdle();
        EXPECT_FALSE(ui.hasSheet()) << byEscape;
        EXPECT_TRUE(ui.hasText("sheet down"));
    }
}

}  // namespace
