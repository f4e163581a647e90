// What the advanced window's screens look like, light and dark, written as PNG files under
// <build>/screenshots for review.
#include <gtest/gtest.h>

#include "tests/support/Screenshots.h"
#include "tools/gallery/AdvancedScreens.h"

namespace {

using namespace platform::ui;

class AdvancedScreens : public testsupport::OffscreenUiTest {};

using testsupport::pixelsOf;
using testsupport::shootScreen;

TEST_F(AdvancedScreens, TheScreensInBothAppearances) {
    for (const auto& s : gallery::advancedScreens()) {
        QImage light = shootScreen(s.content, ColorScheme::light, s.name);
        QImage dark = shootScreen(s.content, ColorScheme::dark, s.name);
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
