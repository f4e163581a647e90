// The clip's popover in the Unlocks pane, by the keyboard and the screen reader on a desktop with a window
// manager: the clip button has its name, the popover and its controls are on the accessibility bus with their
// names, roles and the slider's value, the focus starts on Play and Tab moves it among them, each in turn shown
// and ringed, and Escape gives it back to the clip button.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"

namespace {

constexpr const char* unlockID = "5B0A6C2E-8F3D-4E71-9A24-3C6D1B7E9F05";
constexpr const char* clipButton = "The 5-second video of whoever unlocked this computer";

namespace fs = std::filesystem;
using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::waitFor;

/// The Unlocks pane of a first run in the advanced view, over one kept unlock with its clip.
class ClipPopoverTest : public ::testing::Test {
protected:
    /// A 10-second clip of the test pattern (long enough to be seen playing) as the unlock's video; false without an
    /// ffmpeg that writes H.264.
    bool plantClip() {
        fs::create_directories(desktop.dataFolder() / "photos");
        const fs::path clip = desktop.dataFolder() / "photos" / (std::string(unlockID) + "-video.mp4");
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi "
            "-i testsrc2=size=640x360:rate=30 -t 10 -c:v libx264 -pix_fmt yuv420p '" +
            clip.string() + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 && fs::exists(clip);
    }

    /// Waits until the element has the keyboard focus, as a screen reader hears it.
    bool focused(const std::string& role, const std::string& name, double seconds = 10) {
        return waitFor([&] { return program.focusedElement() == role + ": " + name; }, seconds);
    }

    /// The slider's value as the bus gives it: current, least, greatest; none when it has none.
    std::optional<std::array<double, 3>> value(const std::string& name) const {
        const std::string out = desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR
                                            "/tests/support/atspi_probe.py value Vestagon slider '" +
                                            name + "' 10 2>&1");
        std::array<double, 3> v{};
        if (std::sscanf(out.c_str(), "value: %lf %lf %lf", &v[0], &v[1], &v[2]) != 3) return std::nullopt;
        return v;
    }

    /// What the screen shows of `area`, once two grabs agree (the program drew what it was last given).
    QImage shown(const QRect& area) {
        const std::string file = (desktop.home() / "popover-grab.png").string();
        const std::string grab = "/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py grab " +
                                 std::to_string(area.x()) + " " + std::to_string(area.y()) + " " +
                                 std::to_string(area.width()) + " " + std::to_string(area.height()) + " " + file;
        QImage before, now;
        waitFor(
            [&] {
                before = std::exchange(now, QImage());
                desktop.run(grab + " 2>&1");
                now = QImage(QString::fromStdString(file));
                return !now.isNull() && now == before;
            },
            10);
        return now;
    }

    /// The element's place on the screen grown by the reach of a focus ring; empty when it is not there.
    QRect around(const std::string& role, const std::string& name) const {
        const auto box = program.extents(role, name, 5);
        return box ? QRect((*box)[0], (*box)[1], (*box)[2], (*box)[3]).adjusted(-6, -6, 6, 6) : QRect();
    }

    /// How many pixels of two pictures of the same place differ clearly.
    static int differing(const QImage& a, const QImage& b) {
        if (a.isNull() || a.size() != b.size()) return -1;
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                count += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) >
                         60;
            }
        return count;
    }

    PrivateDesktop desktop{{.x11 = true, .accessibility = true, .windowManager = true}};
    GuardedProgram program{desktop};
};

TEST_F(ClipPopoverTest, ItsControlsAreNamedOnTheBusAndTabMovesTheRingedFocusAmongThem) {
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    if (!plantClip()) GTEST_SKIP() << "no ffmpeg that writes H.264";
    auto& p = program;
    std::filesystem::create_directories(desktop.configFolder());
    std::ofstream(desktop.dataFolder() / "state.json")
        << e2e::oneResolvedUnlock(unlockID, R"(,"videoFile":")" + std::string(unlockID) + R"(-video.mp4")");
    std::ofstream(desktop.configFolder() / "com.quorix.vestagon.json") << R"({"ui.viewMode": "advanced"})";
    ASSERT_TRUE(p.start() && p.onboard()) << p.failure();
    ASSERT_TRUE(p.find("push button", "Set up my vault", 30) && p.press("Not now") &&
                p.gone("push button", "Set up my vault"))
        << p.failure();
    // The Unlocks pane, opened with the owner's proof; its button reads its count after its name.
    std::smatch unlocks;
    std::string tree;
    ASSERT_TRUE(waitFor(
        [&] {
            tree = p.tree();
            return std::regex_search(tree, unlocks, std::regex("push button: (Unlocks[^\n]*)"));
        },
        20))
        << tree;
    ASSERT_TRUE(p.press(unlocks[1].str()) && p.proveForHistory()) << p.failure();

    // The clip button has its name; Tab leads to it, and Space opens the popover.
    ASSERT_TRUE(p.find("push button", clipButton)) << p.failure();
    for (int i = 0; i < 40 && p.focusedElement() != std::string("push button: ") + clipButton; ++i) {
        const std::string before = p.focusedElement();
        ASSERT_TRUE(p.key("Tab")) << p.failure();
        waitFor([&] { return p.focusedElement() != before; }, 5);
    }
    ASSERT_TRUE(focused("push button", clipButton)) << p.tree();
    ASSERT_TRUE(p.key("space")) << p.failure();

    // The popover is on the bus, named after its button, with its controls: Play, and the position with its value.
    ASSERT_TRUE(p.find("push button", "Play")) << p.failure();
    EXPECT_TRUE(p.find("dialog", clipButton, 5)) << p.failure();
    ASSERT_TRUE(p.find("slider", "Position", 5)) << p.failure();
    const auto position = value("Position");
    ASSERT_TRUE(position) << p.tree();
    EXPECT_EQ((*position)[0], (*position)[1]) << "a clip not yet played is at its start";
    EXPECT_GT((*position)[2], (*position)[1]);

    // The focus starts on Play, and Tab goes to the slider and back: each shown, and ringed while it has it.
    ASSERT_TRUE(focused("push button", "Play")) << p.tree();
    EXPECT_NE(p.states("push button", "Play", 2).find("showing"), std::string::npos);
    const QRect play = around("push button", "Play");
    const QRect slider = around("slider", "Position");
    ASSERT_FALSE(play.isEmpty() || slider.isEmpty()) << p.tree();
    ASSERT_FALSE(play.intersects(slider)) << "the rings' places overlap";
    const QImage playRinged = shown(play);
    ASSERT_TRUE(p.key("Tab") && focused("slider", "Position")) << p.tree();
    EXPECT_NE(p.states("slider", "Position", 2).find("showing"), std::string::npos);
    const QImage sliderRinged = shown(slider);
    EXPECT_GT(differing(playRinged, shown(play)), 40) << "no ring around Play while it had the focus";
    ASSERT_TRUE(p.key("Tab") && focused("push button", "Play")) << "the focus left the popover:\n" << p.tree();
    EXPECT_GT(differing(sliderRinged, shown(slider)), 40) << "no ring around the slider while it had the focus";

    // Space plays the clip: the button is named for what it does now, and the slider's value follows the clip.
    ASSERT_TRUE(p.key("space")) << p.failure();
    EXPECT_TRUE(focused("push button", "Pause")) << p.tree();
    EXPECT_TRUE(waitFor(
        [&] {
            const auto now = value("Position");
            return now && (*now)[0] > (*now)[1];
        },
        10))
        << "the slider's value did not move while the clip played";

    // Escape closes the popover, and the focus is back on the clip button.
    ASSERT_TRUE(p.key("Escape")) << p.failure();
    EXPECT_TRUE(p.gone("slider", "Position", 10)) << p.failure();
    EXPECT_TRUE(focused("push button", clipButton)) << p.tree();
}

}  // namespace
