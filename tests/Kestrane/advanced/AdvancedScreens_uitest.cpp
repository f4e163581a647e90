// What the advanced window's screens look like, light and dark, written as PNG files under
// <build>/screenshots for review.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/Window.h"
#include "tests/support/OffscreenUi.h"
#include "tools/gallery/AdvancedScreens.h"

namespace {

using namespace platform::ui;

class AdvancedScreens : public testsupport::OffscreenUiTest {
protected:
    const std::filesystem::path folder = std::filesystem::path(VESTAGON_BINARY_DIR) / "screenshots";
    void SetUp() override {
        OffscreenUiTest::SetUp();
        std::filesystem::create_directories(folder);
    }
    QImage shoot(const std::function<View()>& view, ColorScheme scheme, const std::string& name) {
        platform::host::Window window(view, {.colorScheme = scheme});
        testsupport::drainEvents();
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

TEST_F(AdvancedScreens, TheScreensInBothAppearances) {
    for (const auto& s : gallery::advancedScreens()) {
        QImage light = shoot(s.content, ColorScheme::light, s.name);
        QImage dark = shoot(s.content, ColorScheme::dark, s.name);
        EXPECT_FALSE(light.isNull()) << s.name;
        EXPECT_NE(light, dark) << s.name << ": the appearances differ";
        if (s.name.rfind("advanced-window", 0) == 0) {
            EXPECT_EQ(light.width(), 900) << s.name;
            // The selected sidebar row is filled with the accent colour.
            EXPECT_GT(pixelsOf(light, 0x1F5BFFu), 0) << s.name;
        }
    }
}

}  // namespace
