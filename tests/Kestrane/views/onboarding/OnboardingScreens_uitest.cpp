// What the onboarding screens look like, light and dark, written as PNG files under <build>/screenshots for
// review; and where the keyboard focus is as a screen opens.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>

#include "platform/host/Window.h"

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

TEST_F(OnboardingScreens, TheAccountOfferAndTheTryItsWaitingStepOpenOnTheControlThatGoesOn) {
    struct Case {
        const char* screen;
        const char* focused;
    };
    const Case cases[] = {
        {"account-offer", "Continue with Google"},
        {"tryit-armed", "Cancel"},
    };
    const auto screens = gallery::onboardingScreens();
    for (const auto& c : cases) {
        const auto s = std::find_if(screens.begin(), screens.end(), [&](const auto& x) { return x.name == c.screen; });
        ASSERT_NE(s, screens.end()) << c.screen;
        platform::host::Window window(s->content);
        window.show();
        window.widget()->activateWindow();
        testsupport::drainEvents();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << c.screen;
        EXPECT_EQ(focused->accessibleName().toStdString(), c.focused) << c.screen;
    }
}

}  // namespace
