// The windows of updates, the problem report and What's New, light and dark, written as PNG files under
// <build>/screenshots for review.
#include <gtest/gtest.h>

#include <filesystem>

#include "Kestrane/app/views/UpdateRequiredView.h"
#include "platform/host/Window.h"
#include "tests/support/OffscreenUi.h"

namespace {

using namespace platform::ui;
using namespace vestagon;

class AppScreens : public testsupport::OffscreenUiTest {
protected:
    const std::filesystem::path folder = std::filesystem::path(VESTAGON_BINARY_DIR) / "screenshots";

    void SetUp() override {
        OffscreenUiTest::SetUp();
        std::filesystem::create_directories(folder);
    }

    /// Shows `view` in a window of each look and writes <name>-<look>.png; the images, light first.
    std::vector<QImage> shoot(const std::function<View()>& view, const std::string& title, const std::string& name) {
        std::vector<QImage> images;
        for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            std::string look = scheme == ColorScheme::light ? "light" : "dark";
            platform::host::Window window(view, {.title = title, .colorScheme = scheme});
            window.update();
            testsupport::drainEvents();
            EXPECT_TRUE(window.savePNG((folder / (name + "-" + look + ".png")).string(), 1)) << name;
            images.push_back(window.snapshot(1));
        }
        return images;
    }
};

TEST_F(AppScreens, UpdateRequired) {
    auto images = shoot([] { return View(UpdateRequiredView{.update = [] {}}); }, "Update Vestagon", "update-required");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width(), 420);
    EXPECT_EQ(images[0].pixel(3, 3) & 0xFFFFFFu, 0xF4F6FBu);
    EXPECT_EQ(images[1].pixel(3, 3) & 0xFFFFFFu, 0x0B0B0Cu);
}

}  // namespace
