// The app shell's pieces on the Qt host: the tray glyphs' pixels, and the live managed window's size (its
// content's, followed as it changes), refused user close, sheet ending, floating and saved frame.
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QWidget>

#include "Kestrane/app/MenuContent.h"
#include "platform/foundation/Defaults.h"
#include "platform/host/ManagedWindow.h"
#include "platform/host/Window.h"
#include "platform/runtime/Published.h"
#include "platform/ui/UI.h"
#include "tests/support/OffscreenUi.h"
#include "tests/support/ScopedUserFolders.h"

namespace ui = platform::ui;

namespace {

class AppShellUiTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::ensureOffscreenUi(); }
};

TEST_F(AppShellUiTest, TheGlyphIsARingWithADotOnlyWhileOn) {
    for (bool on : {false, true}) {
        QImage image = platform::host::renderView(vestagon::statusGlyph(on), 4).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.width(), 64) << on;
        auto alpha = [&](double x, double y) {
            return qAlpha(image.pixel(static_cast<int>(x * 4), static_cast<int>(y * 4)));
        };
        auto black = [&](double x, double y) {
            QRgb p = image.pixel(static_cast<int>(x * 4), static_cast<int>(y * 4));
            return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40;
        };
        // The ring: the circle inset 1 point (radius 7), stroked 2 points wide (radius 6 to 8).
        EXPECT_GT(alpha(8, 1), 200) << on;
        EXPECT_TRUE(black(8, 1)) << on;
        EXPECT_GT(alpha(1, 8), 200) << on;
        EXPECT_GT(alpha(15, 8), 200) << on;
        EXPECT_LT(alpha(8, 3.5), 30) << on;    // between the ring and the dot
        EXPECT_LT(alpha(0.5, 0.5), 30) << on;  // the corner
        // The dot: the circle inset 5 points (radius 3), filled.
        EXPECT_EQ(alpha(8, 8) > 200, on) << on;
        EXPECT_EQ(alpha(8, 6) > 200, on) << on;
    }
}

TEST_F(AppShellUiTest, TheLiveWindowKeepsItsFittingSizeRefusesAPersonsCloseWhenAskedAndEndsItsSheets) {
    testsupport::ScopedUserFolders folders;
    auto sheet = std::make_shared<bool>(true);
    auto window = platform::host::makeManagedWindow({
        .title = "Turn the alarm off",
        .root =
            [sheet] {
                return ui::Text("Stop").frame(240, 120).sheet(
                    ui::Binding<bool>([sheet] { return *sheet; }, [sheet](bool v) { *sheet = v; }),
                    [] { return ui::Text("Sheet").frame(100, 60); });
            },
    });
    int closes = 0;
    bool allow = false;
    window->shouldClose = [&] { return allow; };
    window->willClose = [&] { ++closes; };
    window->present(true);
    testsupport::drainEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->hasSheet());
    window->endSheets();
    testsupport::drainEvents();
    EXPECT_FALSE(*sheet);
    EXPECT_FALSE(window->hasSheet());

    QWidget* widget = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Turn the alarm off" && w->isVisible()) widget = w;
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->size(), QSize(240, 120));
    EXPECT_TRUE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window->setCloseButtonHidden(true);
    EXPECT_FALSE(widget->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(widget->close());  // the person's close, refused
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closes, 0);
    allow = true;
    EXPECT_TRUE(widget->close());
    EXPECT_EQ(closes, 1);
    window->close();  // a close from code after the person's: the bookkeeping ran once
    EXPECT_EQ(closes, 1);
}

/// A proof whose next step is taller or shorter than the one before.
struct Steps : platform::ObservableObject {
    platform::Published<double> height{this, 240};
};

struct StepsView {
    std::shared_ptr<Steps> steps;
    ui::View body(ui::ViewContext& ctx) const {
        ctx.observe(*steps);
        return ui::Text("Step").frame(420, steps->height.get());
    }
};

TEST_F(AppShellUiTest, AWindowOfNoGivenSizeFollowsItsContentAndKeepsItsTopLeftWhileItFitsTheScreen) {
    testsupport::ScopedUserFolders folders;
    auto steps = std::make_shared<Steps>();
    auto window = platform::host::makeManagedWindow(
        {.title = "Vestagon is on", .root = [steps] { return ui::View(StepsView{steps}); }});
    window->present(true);
    testsupport::drainEvents();
    QWidget* widget = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Vestagon is on" && w->isVisible()) widget = w;
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->size(), QSize(420, 240));
    const QPoint topLeft = widget->pos();
    for (double height : {330.0, 180.0}) {
        steps->height.set(height);
        testsupport::drainEvents();
        EXPECT_EQ(widget->size(), QSize(420, static_cast<int>(height)));
        EXPECT_EQ(widget->pos(), topLeft) << height;
    }
    // Grown past the screen's bottom edge, it moves up just as far as it must.
    const QRect area = widget->screen()->availableGeometry();
    steps->height.set(area.height() - 20);
    testsupport::drainEvents();
    EXPECT_EQ(widget->height(), area.height() - 20);
    EXPECT_EQ(widget->frameGeometry().bottom(), area.bottom());
    EXPECT_EQ(widget->x(), topLeft.x());
    window->close();
}

TEST_F(AppShellUiTest, TheAdvancedWindowsFrameIsKeptUnderItsName) {
    testsupport::ScopedUserFolders folders;
    auto spec = platform::host::ManagedWindowSpec{.title = "Vestagon",
                                                  .root = [] { return ui::Text("Main"); },
                                                  .size = ui::Size{900, 700},
                                                  .minimumSize = ui::Size{820, 600},
                                                  .resizable = true,
                                                  .frameAutosaveName = "Main"};
    {
        auto window = platform::host::makeManagedWindow(spec);
        window->present(false);
        testsupport::drainEvents();
        window->close();
    }
    auto saved = platform::Defaults::standard().stringForKey("window.frame.Main");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("900 700"), std::string::npos) << *saved;
}

}  // namespace
