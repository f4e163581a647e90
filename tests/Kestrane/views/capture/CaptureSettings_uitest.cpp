// What the capture settings page looks like, written as PNG files for review.
#include <gtest/gtest.h>

#include <filesystem>

#include "Kestrane/views/capture/CaptureSettingsLayout.h"
#include "platform/host/Window.h"
#include "shared/Theme.h"
#include "tests/support/OffscreenUi.h"

namespace {

using namespace platform::ui;
using vestagon::CaptureSettingsLayout;
using vestagon::Theme;

class CaptureSettingsLook : public testsupport::OffscreenUiTest {
protected:
    QImage shoot(CaptureSettingsLayout::State state, ColorScheme scheme, const std::string& name) {
        platform::host::Window window(
            [state] {
                return ScrollView(View(CaptureSettingsLayout{state, {}}), true, true)
                    .frame(460, 720)
                    .background(Fill(Theme::ground));
            },
            {.colorScheme = scheme});
        testsupport::drainEvents();
        const auto folder = std::filesystem::path(VESTAGON_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(window.savePNG((folder / name).string(), 1));
        return window.snapshot(1);
    }
};

/// The shapes of exactly `rgb` stacked in the columns x0..x1: runs of neighbouring rows that each hold at
/// least `least` such pixels, counted when at least `tall` rows high.
int shapesOf(const QImage& image, QRgb rgb, int x0, int x1, int least, int tall) {
    int shapes = 0, run = 0;
    for (int y = 0; y <= image.height(); ++y) {
        int n = 0;
        for (int x = x0; y < image.height() && x < x1; ++x) n += (image.pixel(x, y) & 0xFFFFFFu) == rgb;
        if (n >= least) {
            ++run;
            continue;
        }
        shapes += run >= tall;
        run = 0;
    }
    return shapes;
}

int pixelsOf(const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFFu) == rgb;
    return n;
}

// The switches' tracks sit at the right edge of the card: 40 points wide, ending 48 points from the window's.
constexpr int trackLeft = 460 - 48 - 40, trackRight = 460 - 48;

/// The lowest row holding a pixel of exactly `rgb`; -1 when there is none.
int lowestRowOf(const QImage& image, QRgb rgb) {
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) == rgb) return y;
    return -1;
}

TEST_F(CaptureSettingsLook, SwitchesProblemAndWarning) {
    // As a first start shows it: video on, sound and location off.
    QImage first = shoot({}, ColorScheme::light, "capture-settings-light.png");
    ASSERT_EQ(first.width(), 460);
    ASSERT_EQ(first.height(), 720);
    EXPECT_EQ(first.pixel(4, 4) & 0xFFFFFFu, 0xF4F6FBu);  // the page's ground
    // One switch drawn on (a track in the accent), two off (tracks of the card's edge colour); nothing in the
    // danger colour, since there is neither a sound warning nor a problem.
    EXPECT_EQ(shapesOf(first, 0x1F5BFFu, trackLeft, trackRight, 6, 16), 1);
    EXPECT_EQ(shapesOf(first, 0xE3E8F2u, trackLeft, trackRight, 6, 16), 2);
    EXPECT_EQ(pixelsOf(first, 0xFF4438u), 0);

    CaptureSettingsLayout::State all{true, true, true,
                                     "Microphone access is off: no sound server (PulseAudio or PipeWire) is running. "
                                     "Start one, then try again."};
    QImage onLight = shoot(all, ColorScheme::light, "capture-settings-light-problem.png");
    EXPECT_EQ(shapesOf(onLight, 0x1F5BFFu, trackLeft, trackRight, 6, 16), 3);
    EXPECT_EQ(shapesOf(onLight, 0xE3E8F2u, trackLeft, trackRight, 6, 16), 0);
    // The sound warning's symbol inside the card, and the problem below the last switch, in the danger colour.
    EXPECT_GT(pixelsOf(onLight, 0xFF4438u), 0);
    EXPECT_GT(lowestRowOf(onLight, 0xFF4438u), lowestRowOf(onLight, 0x1F5BFFu) + 40) << "no problem below the card";

    QImage onDark = shoot(all, ColorScheme::dark, "capture-settings-dark-problem.png");
    EXPECT_EQ(onDark.pixel(4, 4) & 0xFFFFFFu, 0x0B0B0Cu);
    EXPECT_EQ(shapesOf(onDark, 0xFF5B2Eu, trackLeft, trackRight, 6, 16), 3);

    // With the video off, the sound switch below it is dimmed: only the location switch shows the full accent.
    QImage noVideo = shoot({false, true, true, std::nullopt}, ColorScheme::light,
                           "capture-settings-light-no-video.png");
    EXPECT_EQ(shapesOf(noVideo, 0x1F5BFFu, trackLeft, trackRight, 6, 16), 1);
}

}  // namespace
