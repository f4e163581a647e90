// The program becoming the active one: a window of ours gaining the focus posts didBecomeActive on the
// runtime's notice centre when the program becomes active; more windows of an active program post nothing.
// (The offscreen platform never makes the program inactive again, so a second activation is not shown.)
#include "platform/host/ApplicationActivity.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWidget>

#include <memory>

#include "platform/runtime/Runtime.h"
#include "platform/system/SessionNotices.h"
#include "tests/support/OffscreenUi.h"

namespace {

class ApplicationActivityTest : public testsupport::OffscreenUiTest {};

TEST_F(ApplicationActivityTest, AWindowOfOursBecomingActivePostsDidBecomeActive) {
    platform::host::ApplicationActivity activity;
    int posted = 0;
    auto token = platform::runtime().notices().addObserver(platform::application_notice::didBecomeActive,
                                                           [&](const platform::Notice&) { ++posted; });
    auto showActive = [] {
        auto window = std::make_unique<QWidget>();
        window->show();
        window->activateWindow();
        testsupport::drainEvents();
        return window;
    };
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    auto first = showActive();
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_EQ(posted, 1);
    auto second = showActive();  // already the active program
    EXPECT_EQ(posted, 1);
}

}  // namespace
