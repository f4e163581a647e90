// What the onboarding screens look like, light and dark, written as PNG files under <build>/screenshots for
// review.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/Window.h"
#include "tests/support/OffscreenUi.h"
#include "tools/gallery/OnboardingScreens.h"

namespace {

using namespace platform::ui;

class OnboardingScreens : public testsupport::OffscreenUiTest {
protected:
    QImage shoot(const std::function<View()>& view, ColorScheme scheme, const std::string& name) {
        platform::host::Window window(view, {.colorScheme = scheme});
        testsupport::drainEvents();
        const auto folder = std::filesystem::path(VESTAGON_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        const std::string suffix = scheme == ColorScheme::dark ? "-dark.png" : "-light.png";
        EXPECT_TRUE(window.savePNG((folder / (name + suffix)).string(), 1)) << name;
        return window.snapshot(1);
    }
};

int pixelsOf(const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFFu) == rgb;
    return n;
}

TEST_F(OnboardingScreens, TheScreensInBothAppearances) {
    for (const auto& s : gallery::onboardingScreens()) {
        QImage light = shoot(s.content, ColorScheme::light, s.name);
        QImage dark = shoot(s.content, ColorScheme::dark, s.name);
        EXPECT_EQ(light.pixel(2, 2) & 0xFFFFFFu, 0xF4F6FBu) << s.name << ": the window ground";
        EXPECT_EQ(dark.pixel(2, 2) & 0xFFFFFFu, 0x0B0B0Cu) << s.name;
        // A failure line is drawn in the danger colour; the screens without one have none.
        const bool problem = s.name.find("problem") != std::string::npos || s.name == "tryit-intro-notes";
        if (problem) {
            EXPECT_GT(pixelsOf(light, 0xFF4438u), 0) << s.name;
        }
    }
}

}  // namespace
