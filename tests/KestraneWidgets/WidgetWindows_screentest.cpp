// The widget host's windows on a real X screen, driven with the pointer as a person would (xdotool), with no
// window manager (the window follows the pointer itself) and with openbox (which moves it): a window opens
// where it was last put, a drag moves it and its place is kept, and "Close" in its context menu closes it
// and, as the last window, ends the host cleanly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcesses.h"
#include "tests/support/PrivateDesktop.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PrivateDesktop;
using testsupport::readText;
using testsupport::waitFor;

const std::string host = (fs::path(VESTAGON_WIDGETS_DIR) / "vestagon-widgets").string();

struct Placed {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

class WidgetWindows : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        desktop = std::make_unique<PrivateDesktop>(PrivateDesktop::Options{.x11 = true, .windowManager = GetParam()});
        if (desktop->missing()) GTEST_SKIP() << *desktop->missing();
        if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed (/usr/bin/xdotool)";
        log = desktop->home() / "host.log";
    }

    std::string xdotool(const std::string& command) const {
        return desktop->run("/usr/bin/xdotool " + command + " 2>&1");
    }

    /// The shown windows of the host whose size matches, with their places on the screen.
    std::vector<Placed> shown() const {
        std::vector<Placed> found;
        std::istringstream ids(xdotool("search --onlyvisible --class vestagon-widgets"));
        for (std::string id; ids >> id;) {
            if (id.find_first_not_of("0123456789") != std::string::npos) continue;
            std::smatch m;
            auto geometry = xdotool("getwindowgeometry " + id);
            if (!std::regex_search(geometry, m, std::regex(R"(Position: (-?\d+),(-?\d+)[^]*Geometry: (\d+)x(\d+))")))
                continue;
            found.push_back({id, std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])});
        }
        return found;
    }
    /// The widget's window: the host's one shown window wider than its context menu.
    std::optional<Placed> widgetWindow(double seconds) const {
        std::optional<Placed> window;
        waitFor(
            [&] {
                for (const auto& w : shown())
                    if (w.width >= 300) window = w;
                return window.has_value();
            },
            seconds);
        return window;
    }
    std::string place() const {
        return readText(desktop->home() / "config" / "Vestagon" / "com.quorix.vestagon.widgets.json");
    }

    std::unique_ptr<PrivateDesktop> desktop;
    testsupport::ChildProcesses processes;  // ended before the desktop
    fs::path log;
};

TEST_P(WidgetWindows, ADragMovesTheWindowAndItsContextMenuClosesIt) {
    fs::create_directories(desktop->home() / "config" / "Vestagon");
    std::ofstream(desktop->home() / "config" / "Vestagon" / "com.quorix.vestagon.widgets.json")
        << R"({"frame.medium": "100 120"})";
    pid_t widgets = processes.spawn({host, "--family", "medium"}, log);
    auto window = widgetWindow(30);
    ASSERT_TRUE(window) << readText(log);
    // Where it was last put.
    EXPECT_EQ(window->x, 100);
    EXPECT_EQ(window->y, 120);

    // Dragged from its middle, buttons included, by (+160, +90) in steps.
    int fromX = window->x + window->width / 2, fromY = window->y + window->height / 2;
    xdotool("mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) + " mousedown 1");
    for (int step = 1; step <= 10; ++step) {
        xdotool("mousemove " + std::to_string(fromX + 16 * step) + " " + std::to_string(fromY + 9 * step));
        ::usleep(30'000);
    }
    xdotool("mouseup 1");
    // Without a window manager the window follows the pointer the whole way; a window manager takes over once
    // it sees the drag, from where the pointer is then: the window moves by the steps after that, the same
    // number on both axes (on a busy machine it may see the drag a few steps in).
    auto stepsMoved = [](const Placed& w) {
        const int dx = w.x - 100, dy = w.y - 120;
        return dx % 16 == 0 && dy == dx / 16 * 9 ? dx / 16 : -1;
    };
    std::optional<Placed> moved;
    EXPECT_TRUE(waitFor(
        [&] {
            moved = widgetWindow(0.1);
            if (!moved) return false;
            const int steps = stepsMoved(*moved);
            return GetParam() ? steps >= 1 && steps <= 10 : steps == 10;
        },
        10))
        << "the window is at " << (moved ? std::to_string(moved->x) + "," + std::to_string(moved->y) : "none");
    ASSERT_TRUE(moved);
    const std::string kept = "\"" + std::to_string(moved->x) + " " + std::to_string(moved->y) + "\"";
    EXPECT_TRUE(waitFor([&] { return place().find(kept) != std::string::npos; }, 10)) << place();
    // A press that became a drag is no click: no link was opened.
    EXPECT_EQ(readText(log).find("link"), std::string::npos) << readText(log);

    // Its context menu's one entry, "Close", closes it; the host ends with its last window.
    xdotool("mousemove " + std::to_string(moved->x + 30) + " " + std::to_string(moved->y + 30) + " click 3");
    std::optional<Placed> menu;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const auto& w : shown())
                if (w.width < 300) menu = w;
            return menu.has_value();
        },
        10))
        << "no context menu";
    xdotool("mousemove " + std::to_string(menu->x + menu->width / 2) + " " +
            std::to_string(menu->y + menu->height / 2));
    ::usleep(200'000);
    xdotool("click 1");
    EXPECT_EQ(processes.finish(widgets, 20), 0) << readText(log);
    EXPECT_FALSE(widgetWindow(0));

    // Started again, it opens where the drag left it, and ends cleanly when asked to.
    widgets = processes.spawn({host, "--family", "medium"}, log);
    auto again = widgetWindow(30);
    ASSERT_TRUE(again) << readText(log);
    EXPECT_EQ(again->x, moved->x);
    EXPECT_EQ(again->y, moved->y);
    ASSERT_EQ(::kill(widgets, SIGTERM), 0);
    EXPECT_EQ(processes.finish(widgets, 20), 0) << readText(log);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WidgetWindows, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "WithAWindowManager" : "Bare";
                         });

}  // namespace
