// What the devices and account panes look like, light and dark, written as PNG files under
// <build>/screenshots for review.
#include <gtest/gtest.h>

#include "tests/support/Screenshots.h"
#include "tools/gallery/DevicesScreens.h"

namespace {

using namespace platform::ui;

class DevicesScreens : public testsupport::OffscreenUiTest {};

TEST_F(DevicesScreens, TheScreensInBothAppearances) {
    for (const auto& s : gallery::devicesScreens()) {
        QImage light = testsupport::shootScreen(s.content, ColorScheme::light, s.name);
        QImage dark = testsupport::shootScreen(s.content, ColorScheme::dark, s.name);
        EXPECT_EQ(light.width(), 900) << s.name;
        EXPECT_NE(light, dark) << s.name << ": the appearances differ";
    }
    // The dialog's own picture was saved beside its page.
    EXPECT_TRUE(std::filesystem::exists(testsupport::screenshotFolder() / "account-pane-delete-dialog-light.png"));
}

}  // namespace
