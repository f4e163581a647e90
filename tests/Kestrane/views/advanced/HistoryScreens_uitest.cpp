// What the Unlocks pane's and the history window's screens look like, light and dark, written as PNG files
// under <build>/screenshots for review.
#include <gtest/gtest.h>

#include "tests/support/Screenshots.h"
#include "tools/gallery/HistoryScreens.h"

namespace {

using namespace platform::ui;

class HistoryScreens : public testsupport::OffscreenUiTest {};

TEST_F(HistoryScreens, TheScreensInBothAppearances) {
    for (const auto& s : gallery::historyScreens()) {
        QImage light = testsupport::shootScreen(s.content, ColorScheme::light, s.name);
        QImage dark = testsupport::shootScreen(s.content, ColorScheme::dark, s.name);
        EXPECT_FALSE(light.isNull()) << s.name;
        EXPECT_NE(light, dark) << s.name << ": the appearances differ";
        if (s.name.rfind("history-", 0) == 0 && s.name.find("detail") == std::string::npos) {
            EXPECT_EQ(light.width(), 640) << s.name;
            EXPECT_EQ(light.height(), 560) << s.name;
        }
    }
}

}  // namespace
