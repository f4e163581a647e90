// The white flash window on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

#include "platform/media/FlashDisplays.h"

namespace {

using namespace platform;

/// Made once and kept to the end: Qt does not survive its application being destroyed at exit.
QGuiApplication& app() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "flash-test";
    static char* argv[] = {name, nullptr};
    static auto* application = new QGuiApplication(argc, argv);
    return *application;
}

TEST(FlashDisplays, WhiteWindowCoversTheScreenUntilOrderedOut) {
    app();
    auto& displays = liveFlashDisplays();
    auto screens = displays.screens();
    ASSERT_FALSE(screens.empty());
    EXPECT_TRUE(screens.front().main);
    auto before = QGuiApplication::topLevelWindows().size();
    auto flash = displays.showWhite(0);
    ASSERT_TRUE(flash);
    QCoreApplication::processEvents();
    QWindow* shown = nullptr;
    for (auto* w : QGuiApplication::topLevelWindows())
        if (w->isVisible()) shown = w;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(shown->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(shown->flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(shown->flags() & Qt::WindowTransparentForInput);
    flash->orderOut();
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(displays.showWhite(screens.size()));
    flash.reset();
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), before);
}

}  // namespace
