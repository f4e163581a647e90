#pragma once
// Screenshots in ui tests: a view drawn in a window of one appearance and saved as a PNG under
// <build>/screenshots for review, and a pixel count for checking colours in the picture.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/host/Window.h"
#include "tests/support/OffscreenUi.h"

namespace testsupport {

/// <build>/screenshots, made when missing.
inline std::filesystem::path screenshotFolder() {
    auto folder = std::filesystem::path(VESTAGON_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

/// Draws `view` in a window of `scheme`, saves it as <name>-light.png or <name>-dark.png in the screenshots
/// folder and returns the picture. A dialog the view presents opens in a window of its own: its picture is
/// saved beside the page's as <name>-dialog-light.png or -dark.png.
inline QImage shootScreen(const std::function<platform::ui::View()>& view, platform::ui::ColorScheme scheme,
                          const std::string& name) {
    platform::host::Window window(view, {.colorScheme = scheme});
    drainEvents();
    const auto folder = screenshotFolder();
    const char* suffix = scheme == platform::ui::ColorScheme::dark ? "-dark.png" : "-light.png";
    EXPECT_TRUE(window.savePNG((folder / (name + suffix)).string(), 1)) << name;
    if (auto shown = window.presentationWidgets(); !shown.empty()) {
        const auto file = folder / (name + "-dialog" + suffix);
        EXPECT_TRUE(platform::host::snapshotOf(shown.front(), 1).save(QString::fromStdString(file.string()))) << name;
    }
    window.endPresentations();
    return window.snapshot(1);
}

/// The pixels of `image` whose colour is exactly `rgb` (alpha left out).
inline int pixelsOf(const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFFu) == rgb;
    return n;
}

}  // namespace testsupport
