// What the capture settings page looks like, written as PNG files for review.
#include <gtest/gtest.h>

#include <filesystem>

#include "Kestrane/capture/views/CaptureSettingsLayout.h"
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
                    .frame(460, 560)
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

TEST_F(CaptureSettingsLook, SwitchesProblemAndWarning) {
    QImage off = shoot({}, ColorScheme::light, "capture-settings-light.png");
    ASSERT_EQ(off.width(), 460);
    ASSERT_EQ(off.height(), 560);
    // The page's ground at the top-left corner, the white card inside the switch card.
    EXPECT_EQ(off.pixel(4, 4) & 0xFFFFFFu, 0xF4F6FBu);

    CaptureSettingsLayout::State all{true, true, true,
                                     "Microphone access is off. Turn it on in System Settings > Privacy & Security > "
                                     "Microphone."};
    QImage on = shoot(all, ColorScheme::dark, "capture-settings-dark-problem.png");
    EXPECT_EQ(on.pixel(4, 4) & 0xFFFFFFu, 0x0B0B0Cu);
    EXPECT_NE(on, off);
}

}  // namespace
