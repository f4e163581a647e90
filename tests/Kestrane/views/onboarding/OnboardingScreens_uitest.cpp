// What the onboarding screens look like, light and dark, written as PNG files under <build>/screenshots for
// review.
#include <gtest/gtest.h>

#include "tests/support/Screenshots.h"
#include "tools/gallery/OnboardingScreens.h"

namespace {

using namespace platform::ui;

class OnboardingScreens : public testsupport::OffscreenUiTest {};

using testsupport::pixelsOf;
using testsupport::shootScreen;

TEST_F(OnboardingScreens, TheScreensInBothAppearances) {
    for (const auto& s : gallery::onboardingScreens()) {
        QImage light = shootScreen(s.content, ColorScheme::light, s.name);
        QImage dark = shootScreen(s.content, ColorScheme::dark, s.name);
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
