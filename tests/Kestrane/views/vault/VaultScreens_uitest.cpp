// What the web vault screens look like, light and dark, written as PNG files under <build>/screenshots for
// review: the same states the gallery draws.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/Screenshots.h"
#include "tools/gallery/VaultScreens.h"

namespace {

using namespace platform::ui;

class VaultScreens : public testsupport::OffscreenUiTest {
protected:
    QImage shoot(const std::function<View()>& view, ColorScheme scheme, const std::string& name) {
        return testsupport::shootScreen(view, scheme, name);
    }
    static std::function<View()> find(const std::string& name) {
        for (const auto& s : gallery::vaultScreens())
            if (s.name == name) return s.content;
        ADD_FAILURE() << name;
        return [] { return EmptyView(); };
    }
};

int pixelsNear(const QImage& image, QRgb rgb, int tolerance) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - qRed(rgb)) <= tolerance && std::abs(qGreen(p) - qGreen(rgb)) <= tolerance &&
                 std::abs(qBlue(p) - qBlue(rgb)) <= tolerance;
        }
    return n;
}

TEST_F(VaultScreens, TheScreensInBothAppearances) {
    for (const auto& s : gallery::vaultScreens()) {
        QImage light = shoot(s.content, ColorScheme::light, s.name);
        QImage dark = shoot(s.content, ColorScheme::dark, s.name);
        EXPECT_FALSE(light.isNull()) << s.name;
        // The ground follows the appearance.
        EXPECT_GT(pixelsNear(light, qRgb(0xF4, 0xF6, 0xFB), 0), light.width() * 4) << s.name;
        EXPECT_GT(pixelsNear(dark, qRgb(0x0B, 0x0B, 0x0C), 0), dark.width() * 4) << s.name;
    }
}

TEST_F(VaultScreens, FailuresAreDrawnInTheDangerColour) {
    auto danger = [&](const char* name) {
        return pixelsNear(shoot(find(name), ColorScheme::light, name), qRgb(0xFF, 0x44, 0x38), 24);
    };
    // The offer's wordmark has a few warm pixels of its own; its sentence adds many.
    EXPECT_GT(danger("vault-offer-failed"), danger("vault-offer") + 100);
    EXPECT_GT(danger("vault-page-set-up-started"),
              danger("vault-page-not-set-up") + 20);  // its line starts at the fold
    EXPECT_GT(danger("vault-join-code"), 100);
}

TEST_F(VaultScreens, TheConfirmationOpensInItsOwnWindow) {
    platform::host::Window window(find("vault-page-confirmation"), {.colorScheme = ColorScheme::light});
    testsupport::drainEvents();
    ASSERT_EQ(window.presentationWidgets().size(), 1u);
    window.endPresentations();
}

}  // namespace
