// The advanced window with its dashboard on the program's Qt host, on virtual time: what a minute boundary
// paints again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QScrollArea>

#include <map>
#include <string>
#include <utility>

#include "Kestrane/views/advanced/AdvancedWindowView.h"
#include "Kestrane/views/advanced/DashboardPane.h"
#include "platform/host/QtConvert.h"
#include "platform/host/Window.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/MinuteTimeline.h"
#include "shared/TextLocale.h"
#include "tests/support/OffscreenUi.h"
#include "tools/gallery/AdvancedScreens.h"

using namespace platform::ui;
using platform::Date;
namespace host = platform::host;
using platform::host::Window;
using testsupport::drainEvents;

namespace {

/// Every area Qt paints in one window, in the window's coordinates, whichever of its widgets it paints.
class WindowPaints : public QObject {
public:
    explicit WindowPaints(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~WindowPaints() override { qApp->removeEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (w == window_ || window_->isAncestorOf(w))
            painted += static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(window_, QPoint()));
        return false;
    }

private:
    QWidget* window_;
};

/// Each text, symbol and shape the window shows, by identity: a text's words, and the frame in the window's
/// coordinates.
using Drawn = std::map<std::string, std::pair<std::string, QRect>>;

void collectDrawn(Window& window, const Node& n, QPoint offset, Drawn& out) {
    if (n.kind == NodeKind::hidden) return;
    if (n.kind == NodeKind::text || n.kind == NodeKind::symbol || n.kind == NodeKind::shape ||
        n.kind == NodeKind::image)
        out[n.identity] = {n.kind == NodeKind::text ? n.as<TextData>().text : std::string(),
                           host::toQRect(n.frame).toAlignedRect().translated(offset)};
    if (n.kind == NodeKind::scroll) {
        // The content is painted by a widget of its own, scrolled.
        auto* area = qobject_cast<QScrollArea*>(window.widgetFor(n.identity));
        const Node& content = *n.children[0];
        if (area)
            offset = area->widget()->mapTo(window.widget(), QPoint()) -
                     QPointF(content.frame.x, content.frame.y).toPoint();
    }
    for (const auto& c : n.children) collectDrawn(window, *c, offset, out);
}

Drawn drawnOf(Window& window) {
    Drawn out;
    collectDrawn(window, window.graph().root(), {}, out);
    return out;
}

class DashboardRepaintTest : public testsupport::OffscreenUiTest {
protected:
    platform::VirtualRuntime rt;
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
};

TEST_F(DashboardRepaintTest, AMinuteBoundaryPaintsAgainOnlyTheWordsOfTimeAndWhatTheyMoved) {
    const Date now = Date::now();
    const double wait = secondsToNextMinute(now);
    vestagon::UnlockEvent unlock;
    unlock.id = platform::UUID::random();
    unlock.date = now.adding(-1800);
    unlock.photoFiles = {"A.jpg"};
    unlock.wrongPINs = 2;
    vestagon::DashboardPane::Sources sources;
    sources.facts = [=] {
        return vestagon::DashboardFacts{.armed = true,
                                        .secondsOn = 7200,
                                        .unlocks = vestagon::DashboardUnlocks::of({unlock}),
                                        .historyUnlocked = true,
                                        .email = "ann@example.com",
                                        .lastCheckIn = now.adding(wait - 60),
                                        .camera = platform::CaptureAuthorization::authorized};
    };
    // As the program's photo cache: the same picture, decoded once.
    sources.photo = [photo = gallery::photo(224, 126, false)](const std::string&) {
        return std::optional<Bitmap>(photo);
    };
    vestagon::AdvancedWindowView::Panes panes;
    panes.dashboard = [sources](auto show, auto showUnlock) {
        return View(vestagon::DashboardPane{sources, show, showUnlock});
    };
    Window window(
        [&] {
            return View(vestagon::AdvancedWindowView{{}, panes, vestagon::MainPane::dashboard, [] {}});
        },
        {.size = Size{900, 700}});
    window.show();
    rt.runUntilIdle();
    drainEvents();
    ASSERT_TRUE(Inspector(window.graph()).textContaining("Last check-in just now."));

    const Drawn before = drawnOf(window);
    const long long whole = static_cast<long long>(window.widget()->width()) * window.widget()->height();

    WindowPaints paints(window.widget());
    rt.advance(wait);
    rt.runUntilIdle();
    drainEvents();
    ASSERT_TRUE(Inspector(window.graph()).textContaining("Last check-in 1 minute ago."));

    // Only where words changed or what they moved, and a few points around them for the edges of glyphs.
    QRegion changed;
    for (const auto& [identity, after] : drawnOf(window)) {
        auto was = before.find(identity);
        if (was == before.end() || was->second != after) changed += after.second.adjusted(-3, -3, 3, 3);
        if (was != before.end() && was->second != after) changed += was->second.second.adjusted(-3, -3, 3, 3);
    }
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_FALSE(paints.painted.isEmpty());
    const QRegion beyond = paints.painted - changed;
    EXPECT_TRUE(beyond.isEmpty()) << "painted beyond what changed: " << beyond.boundingRect().x() << ","
                                  << beyond.boundingRect().y() << " " << beyond.boundingRect().width() << "x"
                                  << beyond.boundingRect().height();
    long long area = 0;
    for (const QRect& r : paints.painted) area += static_cast<long long>(r.width()) * r.height();
    EXPECT_LT(area, whole / 20) << "not the whole window";
}

}  // namespace
