// The live clip player on a generated H.264/AAC clip: it opens paused showing its first picture, plays from
// the view's button, pauses;
// a missing file reports its problem and never plays. Qt Multimedia is mapped only once a clip is opened. On an
// X display the clip plays, in a child process, with nothing of the media libraries on its stderr.
//
// A program of its own: the media framework's FFmpeg plugin leaks a small option dictionary per opened clip,
// allocated where the leak checker's stack ends inside libavutil. Only this program, which runs no FFmpeg
// code of ours, lists that library among the leaks it may not free.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QSlider>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "platform/host/ClipPlayerView.h"
#include "platform/host/Window.h"
#include "platform/media/MovieProbe.h"
#include "platform/media/QtClipPlayer.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/FakeClipPlayers.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/OffscreenUi.h"
#include "tests/support/PrivateDesktop.h"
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

/// Whether a picture of the view shows the test pattern's colours, not a black or empty box.
bool colourful(const QImage& shot) {
    int coloured = 0;
    for (int y = 10; y < 200 && y < shot.height(); y += 10)
        for (int x = 10; x < 310 && x < shot.width(); x += 10) {
            const QColor c = shot.pixelColor(x, y);
            coloured += c.saturation() > 100 && c.value() > 60 ? 1 : 0;
        }
    return coloured > 100;
}

/// Whether the machine has a VDPAU driver in the folder beside libvdpau, as a graphics driver installs it.
bool machineHasVdpauDriver() {
    void* library = ::dlopen("libvdpau.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!library) return false;
    char origin[PATH_MAX] = {};
    const bool found = ::dlinfo(library, RTLD_DI_ORIGIN, origin) == 0;
    ::dlclose(library);
    std::error_code error;
    for (std::filesystem::directory_iterator it(std::filesystem::path(origin) / "vdpau", error), end;
         found && !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.starts_with("libvdpau_") && file.ends_with(".so.1") && file != "libvdpau_trace.so.1") return true;
    }
    return false;
}

/// The play button of the one clip view shown.
QAbstractButton* playButton() {
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == "clip-play") return qobject_cast<QAbstractButton*>(w);
    return nullptr;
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
        EXPECT_TRUE(testsupport::waitUntil([&] { return colourful(window.snapshot()); }))
            << "no first picture before Play";

        QAbstractButton* button = playButton();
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

TEST_F(ClipPlayerViewTest, ThePositionSlidersKeysMoveThroughTheClip) {
    platform::host::registerClipPlayerView();
    auto player = std::make_shared<testsupport::RecordingClipPlayer>(dir.path() / "clip.mp4");
    platform::host::Window window([player] {
        return NativeView(platform::host::clipPlayerKind, std::any(std::shared_ptr<ClipPlayer>(player)), Size{320, 240})
            .id("clip");
    });
    window.show();
    testsupport::drainEvents();
    QSlider* slider = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == "clip-position") slider = qobject_cast<QSlider*>(w);
    ASSERT_TRUE(slider);
    // A key moves the clip, and the slider keeps the place the clip is at (read again every 0.2 s).
    for (auto [key, at] : {std::pair{Qt::Key_Right, 0.25}, {Qt::Key_PageUp, 1.25}, {Qt::Key_Left, 1.0}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(slider, &press);
        ASSERT_FALSE(player->seeks.empty()) << "no seek for key " << key;
        EXPECT_NEAR(player->seeks.back(), at, 1e-9);
    }
    testsupport::turnLoop(0.5);
    EXPECT_EQ(slider->value(), 200);
}

TEST_F(ClipPlayerViewTest, AMissingFileNeverPlays) {
    platform::QtClipPlayer player(dir.path() / "gone.mp4");
    EXPECT_NE(player.problem(), "");
    player.play();
    EXPECT_NE(player.state(), ClipPlayer::State::playing);
    EXPECT_FALSE(mapsQtMultimedia()) << "loaded for a clip that isn't there";
}

TEST_F(ClipPlayerViewTest, OnAnXDisplayAClipPlaysWithNothingOfTheMediaLibrariesOnStderr) {
    const auto file = clip();
    if (file.empty()) GTEST_SKIP() << "no ffmpeg with H.264 and AAC";
    // The X display lets FFmpeg probe its VDPAU device, whose library writes to stderr when it finds no driver.
    testsupport::PrivateDesktop desktop({.x11 = true});
    if (desktop.missing()) GTEST_SKIP() << *desktop.missing();
    // Files named as libvdpau's drivers, which it cannot load: it says so on stderr once it tries one.
    const auto drivers = dir.path() / "drivers";
    std::filesystem::create_directories(drivers);
    std::ofstream(drivers / "libvdpau_vestagon_broken.so.1") << "not a library\n";
    std::ofstream(drivers / "libvdpau_vestagon_old.so") << "not a library\n";
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool libvdpauWrites;
        bool missingClipFirst = false;
    };
    std::vector<Case> cases = {
        {"a driver named that is not installed", {"VDPAU_DRIVER=vestagon_absent"}, false},
        {"a driver installed where the variable points",
         {"VDPAU_DRIVER=vestagon_broken", "VDPAU_DRIVER_PATH=" + drivers.string()},
         true},
        {"a driver installed on the library path",
         {"VDPAU_DRIVER=vestagon_old", "LD_LIBRARY_PATH=" + drivers.string()},
         true},
        {"the debug setting", {"VDPAU_DRIVER=vestagon_absent", "VESTAGON_LOG_DEBUG=1"}, true},
        {"a missing clip shown first", {"VDPAU_DRIVER=vestagon_absent"}, false, true},
    };
    // Where the machine has a driver of its own, libvdpau's own choice is left to it, and what it writes then
    // depends on that driver.
    if (!machineHasVdpauDriver()) cases.push_back({"no driver named, and none installed on this machine", {}, false});
    // Each case a child of its own, all at once: libvdpau decides once per process.
    testsupport::ChildProcesses children;
    std::vector<std::pair<pid_t, std::filesystem::path>> runs;
    for (const auto& c : cases) {
        std::vector<std::string> argv{
            "env", "-u", "VDPAU_DRIVER", "-u", "VDPAU_DRIVER_PATH", "-u", "VESTAGON_LOG_DEBUG"};
        argv.insert(argv.end(), c.environment.begin(), c.environment.end());
        argv.insert(argv.end(),
                    {std::filesystem::read_symlink("/proc/self/exe").string(), "--play-clip", file.string()});
        if (c.missingClipFirst) argv.push_back((dir.path() / "missing.mp4").string());
        const auto log = dir.path() / ("stderr-" + std::to_string(runs.size()));
        runs.emplace_back(children.spawn(argv, log), log);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(children.finish(runs[i].first, 120), 0) << c.name << ": the clip did not play (why: above)";
        const std::string written = testsupport::readText(runs[i].second);
        if (c.libvdpauWrites)
            EXPECT_NE(written.find("Failed to open VDPAU backend"), std::string::npos)
                << c.name << ": libvdpau was not left to answer\n"
                << written;
        else
            EXPECT_EQ(written, "") << c.name;
    }
}

/// The child's part of the test above: plays `file` in the clip view on the X display it was given, after the
/// missing clip `missingFirst` when given, and ends with 0 once the player's own frames were drawn and its position
/// moved; else with 1, and why on stdout. It ends without the leak checker, whose summary would land on the stderr the
/// test reads.
int playClipAlone(const std::filesystem::path& file, const char* missingFirst) {
    testsupport::ensureOffscreenUi();
    // The view tries the poster of a missing clip as it shows it.
    if (missingFirst) (void)platform::firstFrameOf(missingFirst, 480);
    platform::host::registerClipPlayerView();
    std::string failure;
    {
        std::shared_ptr<ClipPlayer> player = std::make_shared<platform::QtClipPlayer>(file);
        platform::host::Window window([player] {
            return NativeView(platform::host::clipPlayerKind, std::any(player), Size{320, 240}).id("clip");
        });
        window.show();
        // The picture as the X server shows it: the video view draws outside Qt's own painting.
        auto picture = [&] {
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.widget()->winId()).toImage();
            return shot.copy(0, 0, 320, 200);
        };
        QImage poster;
        QAbstractButton* button = playButton();
        if (!testsupport::waitUntil([&] { return player->duration() > 2.5 || !player->problem().empty(); }, 30))
            failure = "its duration never came";
        else if (!player->problem().empty())
            failure = "it has a problem: " + player->problem();
        else if (!button)
            failure = "there is no play button";
        else if (!testsupport::waitUntil([&] { return colourful(poster = picture()); }, 30))
            failure = "its first picture never showed";
        if (failure.empty()) {
            button->click();
            if (!testsupport::waitUntil([&] { return player->position() > 0.8; }, 30))
                failure = "its position stood still";
            else if (!testsupport::waitUntil(
                         [&] {
                             const QImage now = picture();
                             return colourful(now) && now != poster;
                         },
                         30))
                failure = "its frames were never drawn";
        }
        player->pause();
    }
    testsupport::turnLoop(0.3);
    std::cout << "[ child    ] " << (failure.empty() ? "the clip played" : "the clip did not play: " + failure)
              << std::endl;
    std::_Exit(failure.empty() ? 0 : 1);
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

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::string_view(argv[1]) == "--play-clip")
        return playClipAlone(argv[2], argc == 4 ? argv[3] : nullptr);
    return testsupport::runTestProgram(argc, argv);
}
