// The clip view of a pane: nothing without a player; off the screen it pauses the player, and it never
// starts one.
#include <gtest/gtest.h>

#include "Kestrane/views/advanced/PaneClip.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"

namespace {

using namespace platform::ui;

class RecordingPlayer final : public platform::ClipPlayer {
public:
    std::vector<std::string> calls;
    State shown = State::playing;
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    State state() const override { return shown; }
    double position() const override { return 0; }
    double duration() const override { return 5; }
    void seek(double) override { calls.push_back("seek"); }
    std::string problem() const override { return {}; }
};

TEST(PaneClipTest, PausesOffScreenAndNeverPlaysItself) {
    platform::VirtualRuntime rt;
    auto player = std::make_shared<RecordingPlayer>();
    bool onScreen = true;
    std::shared_ptr<platform::ClipPlayer> held = player;
    ViewGraph graph([&] { return when(onScreen, View(vestagon::PaneClip{held})); });
    Inspector ui(graph);
    EXPECT_TRUE(ui.find([](const Node& n) { return n.kind == NodeKind::native; }));
    EXPECT_TRUE(player->calls.empty()) << "shown, not started";
    onScreen = false;
    graph.setNeedsRender();
    ui.root();
    rt.runUntilIdle();
    EXPECT_EQ(player->calls, std::vector<std::string>{"pause"});

    held.reset();
    onScreen = true;
    graph.setNeedsRender();
    EXPECT_FALSE(ui.find([](const Node& n) { return n.kind == NodeKind::native; })) << "no player: nothing";
}

}  // namespace
