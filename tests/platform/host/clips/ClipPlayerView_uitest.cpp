// The live clip player on a generated H.264/AAC clip: it opens paused showing its first picture, plays from
// the view's button, pauses;
// a missing file reports its problem and never plays. Qt Multimedia is mapped only once a clip is opened.
//
// A program of its own: the media framework's FFmpeg plugin leaks a small option dictionary per opened clip,
// allocated where the leak checker's stack ends inside libavutil. Only this program, which runs no FFmpeg
// code of ours, lists that library among the leaks it may not free.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSlider>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/host/ClipPlayerView.h"
#include "platform/host/Window.h"
#include "platform/media/QtClipPlayer.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/OffscreenUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestProgram.h"

namespace {

using namespace platform::ui;
using platform::ClipPlayer;

bool mapsQtMultimedia() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/libQt6Multimedia") != std::string::npos) return true;
    return false;
}

class ClipPlayerViewTest : public testsupport::OffscreenUiTest {
protected:
    testsupport::TempDir dir;

    std::filesystem::path clip() {
        if (std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") != 0) return {};
        const auto file = dir.path() / "clip.mp4";
        std::ostringstream cmd;
        cmd << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=30 "
            << "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 3 -c:v libx264 -pix_fmt yuv420p -c:a aac "
            << "-shortest '" << file.string() << "'";
        if (std::system(cmd.str().c_str()) != 0) return {};
        return file;
    }
};

TEST_F(ClipPlayerViewTest, TheViewPlaysAndPausesTheClipOnlyFromItsButton) {
    const auto file = clip();
    if (file.empty()) GTEST_SKIP() << "no ffmpeg with H.264 and AAC";
    platform::host::registerClipPlayerView();
    EXPECT_FALSE(mapsQtMultimedia()) << "Qt Multimedia mapped before a clip was opened";
    {
        std::shared_ptr<ClipPlayer> player = std::make_shared<platform::QtClipPlayer>(file);
        EXPECT_TRUE(mapsQtMultimedia());
        platform::host::Window window([player] {
            return NativeView(platform::host::clipPlayerKind, std::any(player), Size{320, 240}).id("clip");
        });
        testsupport::drainEvents();
        ASSERT_TRUE(testsupport::waitUntil([&] { return player->duration() > 2.5 || !player->problem().empty(); }));
        EXPECT_EQ(player->problem(), "");
        EXPECT_NEAR(player->duration(), 3.0, 0.2);
        EXPECT_EQ(player->state(), ClipPlayer::State::paused) << "never plays by itself";
        // Before it plays, the first picture shows where the frames will be: the test pattern's colours, not a
        // black box.
        auto colourful = [&] {
            const QImage shot = window.snapshot();
            int coloured = 0;
            for (int y = 10; y < 200; y += 10)
                for (int x = 10; x < 310; x += 10) {
                    const QColor c = shot.pixelColor(x, y);
                    coloured += c.saturation() > 100 && c.value() > 60 ? 1 : 0;
                }
            return coloured > 100;
        };
        EXPECT_TRUE(testsupport::waitUntil(colourful)) << "no first picture before Play";

        QAbstractButton* button = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == "clip-play") button = qobject_cast<QAbstractButton*>(w);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), "Play");
        button->click();
        EXPECT_EQ(player->state(), ClipPlayer::State::playing);
        ASSERT_TRUE(testsupport::waitUntil([&] { return player->position() > 0.3; }));
        button->click();
        EXPECT_EQ(player->state(), ClipPlayer::State::paused);
        const double at = player->position();
        testsupport::turnLoop(0.4);
        EXPECT_NEAR(player->position(), at, 0.05) << "paused stays put";
    }
    // The player's decoding threads finish their own cleanup on the loop.
    testsupport::turnLoop(0.3);
}

TEST_F(ClipPlayerViewTest, AMissingFileNeverPlays) {
    platform::QtClipPlayer player(dir.path() / "gone.mp4");
    EXPECT_NE(player.problem(), "");
    player.play();
    EXPECT_NE(player.state(), ClipPlayer::State::playing);
    EXPECT_FALSE(mapsQtMultimedia()) << "loaded for a clip that isn't there";
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libdbus-1\n"
           "leak:libglib-2.0\n"
           "leak:libQt6Core\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Widgets\n"
           "leak:libQt6Multimedia\n"
           "leak:libavutil\n";
}

int main(int argc, char** argv) { return testsupport::runTestProgram(argc, argv); }
