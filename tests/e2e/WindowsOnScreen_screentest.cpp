// The program's windows as the X server shows them, on a desktop with a window manager: the pixels on the
// screen, not the widgets' own rendering. A window whose ground is left unpainted shows black, or whatever
// was there before; the offscreen platform never shows such pixels, so only these grabs can see it.
//
// For each window with a scroll area or changing content, light and dark: the ground is the appearance's
// ground colour, and the screen after scrolling to the end and back, after going to another pane or sheet
// and back, and after resizing to the minimum and back equals the screen before. The grabs are kept in
// <build>/screen-grabs/<appearance>/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "shared/Theme.h"
#include "tests/e2e/GuardedProgram.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::shellQuoted;
using testsupport::waitFor;

/// A program's top-level window on the screen.
struct OnScreen {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

/// What two grabs differ in, beyond a text cursor's blink.
struct Difference {
    int pixels = 0;
    QRect bounds;
    /// A caret is a thin vertical line: at most a few pixels wide and a line high.
    bool onlyACaret() const { return pixels == 0 || (bounds.width() <= 3 && bounds.height() <= 40); }
};

Difference differenceOf(const QImage& a, const QImage& b) {
    Difference d;
    if (a.size() != b.size()) {
        d.pixels = std::max(a.width() * a.height(), b.width() * b.height());
        d.bounds = QRect(QPoint(0, 0), a.size().expandedTo(b.size()));
        return d;
    }
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++d.pixels;
                d.bounds |= QRect(x, y, 1, 1);
            }
    return d;
}

/// The share of the window's pixels that have exactly this colour.
double shareOf(const QImage& image, QRgb rgb) {
    long count = 0, all = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2, ++all)
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) ++count;
    return all ? static_cast<double>(count) / static_cast<double>(all) : 0;
}

std::string hex(QRgb rgb) {
    std::ostringstream out;
    out << std::hex << (rgb & 0xFFFFFF);
    return out.str();
}

class WindowsOnScreen : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        desktop_ = std::make_unique<PrivateDesktop>(
            PrivateDesktop::Options{.x11 = true, .accessibility = true, .windowManager = true});
        if (auto why = GuardedProgram::missing(*desktop_)) GTEST_SKIP() << *why;
        if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed (/usr/bin/xdotool)";
        program_ = std::make_unique<GuardedProgram>(*desktop_);
        grabs_ = fs::path(VESTAGON_BINARY_DIR) / "screen-grabs" / GetParam();
        fs::remove_all(grabs_);
        fs::create_directories(grabs_);
    }

    /// Starts the program with the owner's appearance and view choices, as its windows would keep them, and
    /// goes through the set-up.
    void startSetUp(const std::string& viewMode) {
        std::ofstream(desktop_->configFolder() / "com.quorix.vestagon.json")
            << R"({"appearance": ")" << GetParam() << R"(", "ui.viewMode": ")" << viewMode << R"("})";
        ASSERT_TRUE(program_->start()) << program_->failure();
        ASSERT_TRUE(program_->onboard()) << program_->failure();
    }

    /// The vault page the program offers once the owner is signed in: checked, then closed as its close
    /// button would, so that it covers no other window.
    void checkAndCloseTheVaultOffer() {
        auto vault = window("Web vault", 30);
        ASSERT_TRUE(vault) << "the vault was not offered after the sign-in:\n" << x11("clients");
        checkWindow("Web vault", "vault", false);
        x11("close " + vault->id);
        EXPECT_TRUE(waitFor([&] { return !window("Web vault", 0.1); }, 10)) << "the vault page stayed";
    }

    QRgb expectedGround() const {
        auto scheme = GetParam() == "dark" ? platform::ui::ColorScheme::dark : platform::ui::ColorScheme::light;
        return vestagon::Theme::ground.resolve(scheme).rgbHex();
    }

    std::string x11(const std::string& command) const {
        return desktop_->run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py " + command + " 2>&1");
    }
    std::string xdotool(const std::string& command) const {
        return desktop_->run("/usr/bin/xdotool " + command + " 2>&1");
    }

    /// The shown windows, with their titles.
    std::vector<std::pair<OnScreen, std::string>> windows() const {
        std::vector<std::pair<OnScreen, std::string>> all;
        std::istringstream lines(x11("clients"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            OnScreen w;
            std::string name;
            fields >> w.id >> w.x >> w.y >> w.width >> w.height;
            std::getline(fields, name);
            all.emplace_back(w, name.empty() ? name : name.substr(1));
        }
        return all;
    }

    /// The largest shown window with this title (a sheet or dialog has the title of the window it is on:
    /// `except` leaves out the windows that were there before it).
    std::optional<OnScreen> window(const std::string& title, double seconds = 20,
                                   const std::set<std::string>& except = {}) {
        std::optional<OnScreen> found;
        waitFor(
            [&] {
                for (const auto& [w, name] : windows())
                    if (name == title && !except.count(w.id) &&
                        (!found || w.width * w.height > found->width * found->height))
                        found = w;
                return found.has_value();
            },
            seconds);
        return found;
    }

    std::set<std::string> shownIDs() const {
        std::set<std::string> ids;
        for (const auto& [w, name] : windows()) ids.insert(w.id);
        return ids;
    }

    /// Lets the program draw what it was asked to, with the pointer out of the way (no hover highlight).
    void settle() {
        xdotool("mousemove 0 0");
        waitFor([] { return false; }, 1.0);
    }

    /// The window's pixels on the screen once they hold still (the program has drawn what it was asked to),
    /// kept as <name>.png.
    QImage grab(const std::string& title, const std::string& name, const std::set<std::string>& except = {}) {
        settle();
        auto file = grabs_ / (name + ".png");
        QImage image, previous;
        std::string out;
        for (int i = 0; i < 20 && (image.isNull() || image != previous); ++i) {
            auto w = window(title, 20, except);
            if (!w) {
                ADD_FAILURE() << "no window \"" << title << "\" on the screen:\n" << x11("clients");
                return {};
            }
            previous = image;
            waitFor([] { return false; }, 0.4);
            out = x11("grab " + std::to_string(w->x) + " " + std::to_string(w->y) + " " + std::to_string(w->width) +
                      " " + std::to_string(w->height) + " " + shellQuoted(file.string()));
            image = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
        }
        if (image.isNull()) ADD_FAILURE() << "no grab of \"" << title << "\": " << out;
        return image;
    }

    /// The appearance's ground shows between the window's cards and rows, and nothing is left unpainted
    /// (pure black, which neither appearance draws).
    void expectGround(const QImage& image, const std::string& name) {
        const auto file = (grabs_ / name).string() + ".png";
        EXPECT_GT(shareOf(image, expectedGround()), 0.15) << name << ": too little of the " << GetParam() << " ground "
                                                          << hex(expectedGround()) << " (" << file << ")";
        EXPECT_LT(shareOf(image, 0x000000), 0.005) << name << ": unpainted black (" << file << ")";
    }

    void expectSame(const QImage& before, const QImage& after, const std::string& what) {
        auto d = differenceOf(before, after);
        EXPECT_TRUE(d.onlyACaret()) << what << ": " << d.pixels << " pixels changed, within (" << d.bounds.x() << ", "
                                    << d.bounds.y() << ", " << d.bounds.width() << " x " << d.bounds.height()
                                    << "); see " << grabs_.string();
    }

    /// Turns the mouse wheel over a point of the window: far down, then as far up.
    void scrollToTheEndAndBack(const std::string& title, double atX, double atY) {
        auto w = window(title);
        ASSERT_TRUE(w);
        xdotool("mousemove " + std::to_string(w->x + static_cast<int>(w->width * atX)) + " " +
                std::to_string(w->y + static_cast<int>(w->height * atY)));
        for (int i = 0; i < 40; ++i) xdotool("click 5");
        scrolled_ = grab(title, "scrolling");
        xdotool("mousemove " + std::to_string(w->x + static_cast<int>(w->width * atX)) + " " +
                std::to_string(w->y + static_cast<int>(w->height * atY)));
        for (int i = 0; i < 40; ++i) xdotool("click 4");
    }

    void resizeToTheMinimumAndBack(const std::string& title) {
        auto w = window(title);
        ASSERT_TRUE(w);
        // The window manager keeps the window at its minimum size.
        xdotool("windowsize " + w->id + " 100 100");
        settle();
        xdotool("windowsize " + w->id + " " + std::to_string(w->width) + " " + std::to_string(w->height));
        waitFor(
            [&] {
                auto now = window(title);
                return now && now->width == w->width && now->height == w->height;
            },
            5);
    }

    /// The checks every window gets: its ground, and the same screen after scrolling and resizing.
    void checkWindow(const std::string& title, const std::string& name, bool scrolls, double atX = 0.5,
                     double atY = 0.6) {
        SCOPED_TRACE(name);
        QImage before = grab(title, name);
        expectGround(before, name);
        if (scrolls) {
            scrollToTheEndAndBack(title, atX, atY);
            EXPECT_GT(differenceOf(before, scrolled_).pixels, 0) << name << ": the wheel did not scroll";
            expectSame(before, grab(title, name + "-scrolled-back"), name + ", scrolled to the end and back");
        }
        resizeToTheMinimumAndBack(title);
        expectSame(before, grab(title, name + "-resized-back"), name + ", resized to the minimum and back");
    }

    std::unique_ptr<PrivateDesktop> desktop_;
    std::unique_ptr<GuardedProgram> program_;
    fs::path grabs_;
    QImage scrolled_;
};

TEST_P(WindowsOnScreen, TheSimpleViewsWindowsAndTheAccountSheet) {
    ASSERT_NO_FATAL_FAILURE(startSetUp("simple"));
    ASSERT_NO_FATAL_FAILURE(checkAndCloseTheVaultOffer());
    auto& program = *program_;
    ASSERT_TRUE(program.trayClick("Settings…")) << program.failure();
    ASSERT_TRUE(window("Vestagon"));
    checkWindow("Vestagon", "settings", true);

    // A sheet over it and back: nothing of the sheet stays.
    QImage before = grab("Vestagon", "settings-before-sheet");
    const auto shown = shownIDs();
    ASSERT_TRUE(program.press("Account " + program.owner().email)) << program.failure();
    QImage sheet = grab("Vestagon", "account-sheet", shown);
    expectGround(sheet, "account-sheet");
    ASSERT_TRUE(program.press("Done")) << program.failure();
    expectSame(before, grab("Vestagon", "settings-after-sheet"), "settings, after the account sheet");

    ASSERT_TRUE(program.trayClick("Unlocks…")) << program.failure();
    checkWindow("Unlocks", "history", false);
    ASSERT_TRUE(program.trayClick("Report a problem…")) << program.failure();
    checkWindow("Report a problem", "report", false);
}

TEST_P(WindowsOnScreen, TheAdvancedWindowAndEachPane) {
    ASSERT_NO_FATAL_FAILURE(startSetUp("advanced"));
    ASSERT_NO_FATAL_FAILURE(checkAndCloseTheVaultOffer());
    auto& program = *program_;
    // The full window is named after the pane it shows.
    const std::vector<std::string> panes{"Dashboard", "Unlocks", "Watched", "Devices", "Account", "Settings"};
    for (const auto& pane : panes) {
        SCOPED_TRACE(pane);
        ASSERT_TRUE(program.press(pane)) << program.failure();
        QImage before = grab(pane, "advanced-" + pane);
        expectGround(before, "advanced-" + pane);
        // To another pane and back.
        const std::string other = pane == "Dashboard" ? "Account" : "Dashboard";
        ASSERT_TRUE(program.press(other)) << program.failure();
        (void)grab(other, "advanced-" + pane + "-away");
        ASSERT_TRUE(program.press(pane)) << program.failure();
        expectSame(before, grab(pane, "advanced-" + pane + "-back"), pane + ", to " + other + " and back");
        checkWindow(pane, "advanced-" + pane, pane == "Settings" || pane == "Dashboard", 0.6, 0.6);
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, WindowsOnScreen, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<std::string>& appearance) { return appearance.param; });

}  // namespace
