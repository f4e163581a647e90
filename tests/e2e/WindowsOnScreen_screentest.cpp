// The program's windows as the X server shows them, on a desktop with a window manager: the pixels on the
// screen, not the widgets' own rendering. A window whose ground is left unpainted shows black, or whatever
// was there before; the offscreen platform never shows such pixels, so only these grabs can see it.
//
// For each window with a scroll area or changing content, light and dark: the ground is the appearance's
// ground colour, and the screen after scrolling to the end and back, after going to another pane or sheet
// and back, and after resizing to the minimum and back equals the screen before. Each dialog, sheet and small
// window holds every button with its margin on each of its faces (a proof's PIN, then its answer), in the
// brand typeface and in the fallback one; a window that grows for its next face keeps its top left corner.
// The grabs are kept in <build>/screen-grabs/<appearance>[-<typeface>]/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "shared/Theme.h"
#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/CameraStandIn.h"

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
        if (fallbackTypeface()) {
            // The program finds the brand typeface in its cache folder only: an empty one leaves it the fallback.
            noBrandTypeface_ = std::make_unique<testsupport::ScopedEnv>("VESTAGON_CACHE",
                                                                        (desktop_->home() / "no-fonts").string());
        } else if (const char* cache = std::getenv("VESTAGON_CACHE");
                   brandTypeface() &&
                   (!cache || !fs::exists(fs::path(cache) / "fonts" / "PlusJakartaSans_400Regular.ttf"))) {
            GTEST_SKIP() << "the brand typeface is not installed (scripts/install-fonts)";
        }
        program_ = std::make_unique<GuardedProgram>(*desktop_);
        grabs_ = fs::path(VESTAGON_BINARY_DIR) / "screen-grabs" / GetParam();
        fs::remove_all(grabs_);
        fs::create_directories(grabs_);
    }

    /// "light" or "dark"; a parameter ending in "-brand" or "-fallback" runs the program with or without the
    /// brand typeface, and checks that it does.
    std::string appearance() const { return GetParam().substr(0, GetParam().find('-')); }
    bool brandTypeface() const { return GetParam().ends_with("-brand"); }
    bool fallbackTypeface() const { return GetParam().ends_with("-fallback"); }

    /// Starts the program with the owner's appearance and view choices, as its windows would keep them, and
    /// goes through the set-up.
    void startSetUp(const std::string& viewMode) {
        std::ofstream(desktop_->configFolder() / "com.quorix.vestagon.json")
            << R"({"appearance": ")" << appearance() << R"(", "ui.viewMode": ")" << viewMode << R"("})";
        ASSERT_TRUE(program_->start()) << program_->failure();
        if (brandTypeface() || fallbackTypeface()) {
            ASSERT_NO_FATAL_FAILURE(expectTheTypeface());
        }
        ASSERT_TRUE(program_->onboard()) << program_->failure();
    }

    /// The program draws with the brand typeface's faces, or with none of them for the fallback: its log says
    /// how many it read, once its tray item is up.
    void expectTheTypeface() {
        std::smatch faces;
        std::string log;
        ASSERT_TRUE(waitFor(
            [&] {
                log = program_->log();
                return std::regex_search(log, faces, std::regex("start: ([0-9]+) faces of the brand typeface"));
            },
            20))
            << log;
        EXPECT_EQ(faces[1] == "0", fallbackTypeface()) << faces[0];
    }

    /// The vault page the program offers once the owner is signed in: checked, then closed as its close
    /// button would, so that it covers no other window.
    void checkAndCloseTheVaultOffer() {
        auto vault = window("Web vault", 30);
        ASSERT_TRUE(vault) << "the vault was not offered after the sign-in:\n" << x11("clients");
        ASSERT_TRUE(program_->find("push button", "Set up my vault")) << program_->failure();
        checkWindow("Web vault", "vault", false);
        x11("close " + vault->id);
        EXPECT_TRUE(waitFor([&] { return !window("Web vault", 0.1); }, 10)) << "the vault page stayed";
    }

    QRgb expectedGround() const {
        auto scheme = appearance() == "dark" ? platform::ui::ColorScheme::dark : platform::ui::ColorScheme::light;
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

    /// Moves the pointer out of the way. The hover highlight it leaves shows in no state the program exposes:
    /// a bounded while for it to go.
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
        if (image.isNull()) ADD_FAILURE() << "no grab of \"" << title << "\": " << out << x11("clients");
        return image;
    }

    /// The appearance's ground shows between the window's cards and rows, and nothing is left unpainted
    /// (pure black, which neither appearance draws).
    void expectGround(const QImage& image, const std::string& name) {
        const auto file = (grabs_ / name).string() + ".png";
        EXPECT_GT(shareOf(image, expectedGround()), 0.15) << name << ": too little of the " << appearance()
                                                          << " ground " << hex(expectedGround()) << " (" << file << ")";
        EXPECT_LT(shareOf(image, 0x000000), 0.005) << name << ": unpainted black (" << file << ")";
    }

    /// The scroll bar along the window's right edge is drawn in the appearance: in the dark, no light track
    /// or thumb of the desktop's stock style.
    void expectScrollBarsInTheAppearance(const QImage& image) {
        if (appearance() != "dark" || image.isNull()) return;
        int light = 0, all = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - 14; x < image.width(); ++x, ++all)
                if (QColor(image.pixel(x, y)).lightness() > 170) ++light;
        EXPECT_LT(light, all / 100) << "light pixels in the dark scroll bar's strip (" << grabs_.string() << ")";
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

    void resizeToTheMinimumAndBack(const std::string& title, const std::string& name) {
        auto w = window(title);
        ASSERT_TRUE(w);
        // The window manager keeps the window at its minimum size, which may be the size it has. A window that
        // gets smaller is drawn at that size before it goes back.
        int minWidth = 0, minHeight = 0;
        ASSERT_EQ(std::sscanf(x11("minimum " + w->id).c_str(), "%dx%d", &minWidth, &minHeight), 2);
        xdotool("windowsize " + w->id + " 100 100");
        if (std::max(minWidth, 100) < w->width || std::max(minHeight, 100) < w->height) {
            ASSERT_TRUE(waitFor(
                [&] {
                    auto now = window(title);
                    return now && (now->width != w->width || now->height != w->height);
                },
                10))
                << name << ": not resized\n"
                << x11("clients");
            (void)grab(title, name + "-minimum");
        }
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
        resizeToTheMinimumAndBack(title, name);
        expectSame(before, grab(title, name + "-resized-back"), name + ", resized to the minimum and back");
    }

    /// The window's place on the screen, for turning screen coordinates from the accessibility bus into a
    /// grab's.
    QPoint originOf(const std::string& title, const std::set<std::string>& except = {}) {
        auto w = window(title, 20, except);
        return w ? QPoint(w->x, w->y) : QPoint();
    }

    /// An element's rectangle in the grab of the window at `origin`.
    std::optional<QRect> inGrab(const std::string& role, const std::string& name, QPoint origin) {
        auto box = program_->extents(role, name, 10);
        if (!box) return std::nullopt;
        return QRect((*box)[0] - origin.x(), (*box)[1] - origin.y(), (*box)[2], (*box)[3]);
    }

    /// The columns of `area` that hold a pixel unlike the ground it lies on (its top left pixel): the leftmost
    /// and the rightmost.
    std::pair<int, int> inkColumns(const QImage& image, QRect area) const {
        area &= image.rect();
        const QRgb ground = area.isEmpty() ? expectedGround() : image.pixel(area.topLeft());
        int left = -1, right = -1;
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if ((image.pixel(x, y) & 0xFFFFFF) != (ground & 0xFFFFFF)) {
                    if (left < 0) left = x;
                    right = x;
                    break;
                }
        return {left, right};
    }

    static constexpr char oneUnlockID[] = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

    /// Starts the view over a kept unlock of an hour ago (with `members`, JSON, added to its record), and opens
    /// the unlocks behind the owner proof: the advanced view's Unlocks pane, the simple view's window.
    void openTheHistoryOfOneUnlock(const std::string& viewMode, const std::string& members) {
        std::filesystem::create_directories(desktop_->dataFolder());
        std::ofstream(desktop_->dataFolder() / "state.json") << e2e::oneResolvedUnlock(oneUnlockID, members);
        ASSERT_NO_FATAL_FAILURE(startSetUp(viewMode));
        ASSERT_NO_FATAL_FAILURE(checkAndCloseTheVaultOffer());
        // The pane's button reads its count of unlocks after its name; the simple view's row is the count.
        const char* opener = viewMode == "simple" ? "1 unconfirmed unlock" : "Unlocks";
        std::string unlocks;
        waitFor([&] { return !(unlocks = buttonStartingWith(opener)).empty(); }, 20);
        ASSERT_TRUE(program_->press(unlocks) && program_->proveForHistory()) << program_->failure();
    }

    /// The push button whose accessible name starts with `prefix`, as the program's tree names it.
    std::string buttonStartingWith(const std::string& prefix) const {
        std::istringstream lines(program_->tree());
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("push button: " + prefix);
            if (at != std::string::npos) return line.substr(at + 13);
        }
        return {};
    }

    std::unique_ptr<PrivateDesktop> desktop_;
    std::unique_ptr<testsupport::ScopedEnv> noBrandTypeface_;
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
    ASSERT_TRUE(program.find("heading", "Vestagon is off.")) << program.failure();
    checkWindow("Vestagon", "settings", true);

    // A sheet over it and back: nothing of the sheet stays.
    QImage before = grab("Vestagon", "settings-before-sheet");
    const auto shown = shownIDs();
    ASSERT_TRUE(program.press("Account " + program.owner().email)) << program.failure();
    ASSERT_TRUE(program.find("push button", "Done")) << program.failure();
    QImage sheet = grab("Vestagon", "account-sheet", shown);
    expectGround(sheet, "account-sheet");
    ASSERT_TRUE(program.press("Done") && program.gone("push button", "Done")) << program.failure();
    expectSame(before, grab("Vestagon", "settings-after-sheet"), "settings, after the account sheet");

    // Each window once its content is there, not only its title.
    ASSERT_TRUE(program.trayClick("Unlocks…")) << program.failure();
    ASSERT_TRUE(program.find("heading", "Enter your Vestagon PIN")) << program.failure();
    checkWindow("Unlocks", "history", false);
    ASSERT_TRUE(program.trayClick("Report a problem…")) << program.failure();
    ASSERT_TRUE(program.find("heading", "Report a problem")) << program.failure();
    checkWindow("Report a problem", "report", false);
}

TEST_P(WindowsOnScreen, TheAdvancedWindowAndEachPane) {
    ASSERT_NO_FATAL_FAILURE(startSetUp("advanced"));
    ASSERT_NO_FATAL_FAILURE(checkAndCloseTheVaultOffer());
    auto& program = *program_;
    // The full window is named after the pane it shows; each pane is grabbed once its content is there (an
    // element of its own shows), not only its name.
    struct Pane {
        std::string name, role, shows;
    };
    const std::vector<Pane> panes{
        {"Dashboard", "heading", "Is Vestagon ready?"},
        {"Unlocks", "field", "Enter your Vestagon PIN"},
        {"Watched", "heading", "Watched files and apps"},
        {"Devices", "heading", "What your other devices reported"},
        {"Account", "heading", "Signed in"},
        {"Settings", "push button", "Use the simple view"},
    };
    auto show = [&](const std::string& name) {
        auto pane = std::find_if(panes.begin(), panes.end(), [&](const Pane& p) { return p.name == name; });
        return program.press(name) && program.find(pane->role, pane->shows);
    };
    for (const auto& shown : panes) {
        const std::string& pane = shown.name;
        SCOPED_TRACE(pane);
        ASSERT_TRUE(show(pane)) << program.failure();
        QImage before = grab(pane, "advanced-" + pane);
        expectGround(before, "advanced-" + pane);
        // To another pane and back.
        const std::string other = pane == "Dashboard" ? "Account" : "Dashboard";
        ASSERT_TRUE(show(other)) << program.failure();
        (void)grab(other, "advanced-" + pane + "-away");
        ASSERT_TRUE(show(pane)) << program.failure();
        expectSame(before, grab(pane, "advanced-" + pane + "-back"), pane + ", to " + other + " and back");
        checkWindow(pane, "advanced-" + pane, pane == "Settings" || pane == "Dashboard", 0.6, 0.6);
        if (pane == "Settings") expectScrollBarsInTheAppearance(grab(pane, "advanced-Settings-scroll-bar"));
    }
}

TEST_P(WindowsOnScreen, TheSetUpIntroRowsLineUpAndTheTryItResultIsCentred) {
    // The demo photographs: a camera for it.
    testsupport::CameraStandIn camera{desktop_->home()};
    if (auto why = testsupport::CameraStandIn::missing()) GTEST_SKIP() << *why;
    program_->useCamera(camera);
    std::ofstream(desktop_->configFolder() / "com.quorix.vestagon.json")
        << R"({"appearance": ")" << appearance() << R"(", "ui.viewMode": "advanced"})";
    auto& program = *program_;
    ASSERT_TRUE(program.start()) << program.failure();
    ASSERT_TRUE(
        program.press("I'm 18 or over, and I agree to the Terms of Service and Privacy Policy.", 30, "check box"))
        << program.failure();
    ASSERT_TRUE(program.press("Continue")) << program.failure();
    ASSERT_TRUE(program.find("push button", "Allow camera and start")) << program.failure();

    // The intro's three numbered rows: each number, and each text beside it, starts in the same column, and
    // the texts wrap at the same width.
    const QImage intro = grab("Vestagon", "intro");
    expectGround(intro, "intro");
    const QPoint origin = originOf("Vestagon");
    const std::vector<std::string> starts{"Turn Vestagon on", "If anyone unlocks it", "Confirm it was you"};
    std::vector<QRect> texts;
    for (const auto& start : starts) {
        std::istringstream lines(program.tree());
        for (std::string line; std::getline(lines, line);)
            if (auto at = line.find("label: " + start); at != std::string::npos)
                if (auto r = inGrab("label", line.substr(at + 7), origin)) texts.push_back(*r);
    }
    ASSERT_EQ(texts.size(), 3u) << program.tree();
    for (std::size_t i = 1; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].left(), texts[0].left()) << "row " << i + 1 << " text starts elsewhere";
        EXPECT_NEAR(texts[i].width(), texts[0].width(), 40) << "row " << i + 1 << " wraps at another width";
        // The number, in the 30 points before the text.
        const auto number = inkColumns(intro, QRect(texts[i].left() - 32, texts[i].top(), 30, 20));
        const auto first = inkColumns(intro, QRect(texts[0].left() - 32, texts[0].top(), 30, 20));
        EXPECT_EQ(number.first, first.first) << "row " << i + 1 << "'s number starts elsewhere";
    }

    // The demo's result in the same window: centred as every set-up screen is.
    ASSERT_TRUE(program.press("Allow camera and start")) << program.failure();
    ASSERT_TRUE(program.type("Choose a Vestagon PIN", program.owner().pin) &&
                program.type("Enter it again", program.owner().pin) && program.press("Yes, it's different"))
        << program.failure();
    ASSERT_TRUE(program.type("The answer", program.owner().answer) &&
                program.type("The answer again", program.owner().answer) && program.press("Save"))
        << program.failure();
    ASSERT_TRUE(program.find("push button", "Continue") && program.press("Continue")) << program.failure();
    ASSERT_TRUE(program.press("Not now")) << program.failure();
    ASSERT_TRUE(program.press("I'm ready")) << program.failure();
    ASSERT_TRUE(desktop_->lock() && desktop_->unlock());
    ASSERT_TRUE(program.find("push button", "Keep this on", 30)) << program.failure();
    const QImage result = grab("Vestagon", "try-it-result");
    expectGround(result, "try-it-result");
    auto keep = inGrab("push button", "Keep this on", originOf("Vestagon"));
    ASSERT_TRUE(keep);
    EXPECT_NEAR(keep->center().x(), result.width() / 2, 2) << "the result is not centred in the window";
}

TEST_P(WindowsOnScreen, TheWasThisYouDialogAndTheScheduleTimeInTheProgramsLook) {
    ASSERT_NO_FATAL_FAILURE(openTheHistoryOfOneUnlock("advanced", ""));
    auto& program = *program_;
    const auto shown = shownIDs();
    ASSERT_TRUE(program.press("That was me…")) << program.failure();
    ASSERT_TRUE(program.find("push button", "Cancel")) << program.failure();
    // The dialog on the program's ground with its brand title, never the desktop's grey boxes; its way out
    // has the focus.
    const QImage dialog = grab("Was this you?", "was-this-you", shown);
    expectGround(dialog, "was-this-you");
    EXPECT_NE(program.states("push button", "Cancel").find("focused"), std::string::npos);
    ASSERT_TRUE(program.press("Cancel")) << program.failure();
    ASSERT_TRUE(program.gone("push button", "Cancel")) << program.failure();

    // The schedule's time field in the simple view's sheet: hour and minute, the whole text inside its box.
    ASSERT_TRUE(program.press("Simple")) << program.failure();
    ASSERT_TRUE(window("Vestagon"));
    const std::string schedule = [&] {
        std::string name;
        waitFor([&] { return !(name = buttonStartingWith("Schedule")).empty(); }, 20);
        return name;
    }();
    ASSERT_FALSE(schedule.empty()) << program.tree();
    const auto before = shownIDs();
    ASSERT_TRUE(program.press(schedule)) << program.failure();
    auto time = program.text("spin button", "Time");
    ASSERT_TRUE(time) << program.tree();
    EXPECT_TRUE(std::regex_match(*time, std::regex("[0-9]{1,2}[:.][0-9]{2}( ?[AaPp][Mm])?"))) << *time;
    const QImage sheet = grab("Vestagon", "schedule-sheet", before);
    auto box = inGrab("spin button", "Time", originOf("Vestagon", before));
    ASSERT_TRUE(box);
    // The text's ink lies inside the box's edge, with room on both sides.
    const auto ink = inkColumns(sheet, box->adjusted(3, 4, -3, -4));
    EXPECT_GT(ink.first, box->left() + 3) << "the time's text touches the box";
    EXPECT_LT(ink.second, box->right() - 3) << "the time's text is cut at the box's right";
}

/// A clip of the test pattern, made by ffmpeg; empty without one that writes H.264.
fs::path testPatternClip(const fs::path& file) {
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=30 -t 2 "
        << "-c:v libx264 -pix_fmt yuv420p " << shellQuoted(file.string()) << " >/dev/null 2>&1";
    if (std::system(cmd.str().c_str()) != 0 || !fs::exists(file)) return {};
    return file;
}

/// The share of `area`'s pixels in a clear colour, as the test pattern is and no ground, text or shade is.
double colouredShare(const QImage& image, QRect area) {
    area &= image.rect();
    long coloured = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2, ++all) {
            const QColor c = image.pixelColor(x, y);
            coloured += c.saturation() > 100 && c.value() > 60 ? 1 : 0;
        }
    return all ? static_cast<double>(coloured) / static_cast<double>(all) : 0;
}

TEST_P(WindowsOnScreen, AnUnlocksClipShowsItsFirstPictureAndItsControlsBeforeItPlays) {
    const std::string id = oneUnlockID;
    fs::create_directories(desktop_->dataFolder() / "photos");
    if (testPatternClip(desktop_->dataFolder() / "photos" / (id + "-video.mp4")).empty())
        GTEST_SKIP() << "no ffmpeg that writes H.264";
    ASSERT_NO_FATAL_FAILURE(openTheHistoryOfOneUnlock("simple", R"(,"videoFile":")" + id + R"(-video.mp4")"));
    auto& program = *program_;
    // The unlock's tile names its video; a press opens its detail.
    std::string tile;
    waitFor(
        [&] {
            std::istringstream lines(program.tree());
            for (std::string line; std::getline(lines, line);)
                if (auto at = line.find(": ");
                    at != std::string::npos && line.find("With a video") != std::string::npos)
                    tile = line.substr(at + 2);
            return !tile.empty();
        },
        20);
    ASSERT_FALSE(tile.empty()) << program.tree();
    const auto before = shownIDs();
    ASSERT_TRUE(program.press(tile)) << program.failure() << program.tree();
    ASSERT_TRUE(program.find("push button", "Play")) << program.failure() << program.tree();
    auto sheetWindow = [&]() -> std::optional<std::pair<OnScreen, std::string>> {
        for (const auto& shown : windows())
            if (!before.count(shown.first.id)) return shown;
        return std::nullopt;
    };
    // The sheet is a window of its own over the history's, or drawn in it.
    const bool own = waitFor([&] { return sheetWindow().has_value(); }, 10);
    const std::set<std::string> except = own ? before : std::set<std::string>{};
    const std::string title = own ? sheetWindow()->second : "Unlocks";
    const QPoint origin = originOf(title, except);
    const auto play = inGrab("push button", "Play", origin);
    const auto position = inGrab("slider", "Position", origin);
    ASSERT_TRUE(play && position) << program.tree();

    // The frames' place, above the controls: the test pattern's colours, not a black box. The first picture is
    // decoded off the main thread and drawn once it is ready: the sheet is grabbed again until it shows.
    const int middle = (play->left() + position->right()) / 2;
    const QRect pictures(middle - 100, std::max(0, play->top() - 170), 200, 150);
    QImage detail;
    EXPECT_TRUE(waitFor(
        [&] {
            detail = grab(title, "clip-detail", except);
            return colouredShare(detail, pictures) > 0.3;
        },
        20))
        << "no first picture above the clip's controls";
    long black = 0, all = 0;
    for (int y = pictures.top(); y < pictures.bottom(); y += 2)
        for (int x = pictures.left(); x < pictures.right(); x += 2, ++all)
            black += QColor(detail.pixel(x, y)).value() < 16 ? 1 : 0;
    EXPECT_LT(black, all / 4) << "the clip's place is black";
    // The controls drawn in the program's look: the round button in the tint (a clear colour, never the
    // desktop's grey), the slider's track in the appearance's colour.
    EXPECT_GT(colouredShare(detail, *play), 0.3) << "the play button is not drawn in the tint";
    const QRgb track = appearance() == "dark" ? 0x3A3D47 : 0xD5DBE6;
    long onTrack = 0;
    for (int y = position->top(); y <= position->bottom(); ++y)
        for (int x = position->left(); x <= position->right(); ++x)
            onTrack += (detail.pixel(x, y) & 0xFFFFFF) == track ? 1 : 0;
    EXPECT_GT(onTrack, position->width()) << "the position slider's track is not drawn in " << hex(track);
    EXPECT_NE(program.states("push button", "Play").find("showing"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Appearances, WindowsOnScreen, ::testing::Values("light", "dark"),
                         [](const ::testing::TestParamInfo<std::string>& appearance) { return appearance.param; });

/// The dialogs, sheets and small windows of the program's own look, in the brand typeface and in the
/// fallback one the program draws with when the brand's is not installed: each holds every button whole, with
/// its margin to the window's edges.
class DialogsOnScreen : public WindowsOnScreen {
protected:
    struct Margins {
        int sides = 28, bottom = 28;
    };

    /// Every push button of the newest window of that title (none of `except`), or those named in `only`, lies
    /// inside it, `margins` from its sides and bottom, as the accessibility bus places it; and the screen shows
    /// it so: the lowest button is drawn whole, and under it lies the bottom margin, all ground.
    void expectEveryButtonInside(const std::string& title, const std::string& name, Margins margins,
                                 const std::set<std::string>& except = {}, const std::set<std::string>& only = {}) {
        SCOPED_TRACE(name);
        const QImage image = grab(title, name, except);
        const auto shown = window(title, 20, except);
        ASSERT_TRUE(shown && !image.isNull());
        const std::string file = (grabs_ / name).string() + ".png";
        std::vector<std::pair<QRect, std::string>> buttons;
        std::optional<QRect> frame;
        std::istringstream lines(desktop_->run("/usr/bin/python3 " VESTAGON_SOURCE_DIR
                                               "/tests/support/atspi_probe.py buttons Vestagon 2>&1"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string kind, label;
            int x = 0, y = 0, w = 0, h = 0;
            fields >> kind >> x >> y >> w >> h;
            std::getline(fields, label);
            if (!label.empty()) label.erase(0, 1);
            const QRect box(x - shown->x, y - shown->y, w, h);
            // The window's own frame on the bus is where the X server shows it.
            if (kind == "frame:") frame = (box.topLeft() == QPoint(0, 0)) ? std::optional(box) : std::nullopt;
            if (kind == "button:" && frame && (only.empty() || only.count(label))) buttons.emplace_back(box, label);
        }
        ASSERT_FALSE(buttons.empty()) << "no buttons of \"" << title << "\" on the accessibility bus";
        const auto lowest = std::max_element(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) {
            return a.first.bottom() < b.first.bottom();
        });
        for (const auto& [box, label] : buttons) {
            EXPECT_GE(box.left(), margins.sides) << label << " (" << file << ")";
            EXPECT_LE(box.right(), image.width() - 1 - margins.sides) << label << " (" << file << ")";
            EXPECT_LE(box.bottom(), image.height() - 1 - margins.bottom)
                << label << ": " << image.height() - 1 - box.bottom() << " px under it, in a window " << image.height()
                << " px high (" << file << ")";
        }
        // Its lower half shows (a capsule's edge or a quiet button's words), and the margin under it is empty.
        const QRect button = lowest->first;
        const QRect lowerHalf(button.left(), button.center().y(), button.width(),
                              button.bottom() - button.center().y());
        EXPECT_TRUE(image.rect().contains(lowerHalf) && inkColumns(image, lowerHalf).first >= 0)
            << lowest->second << " is not drawn whole (" << file << ")";
        const QRect margin(button.left(), button.bottom() + 3, button.width(), margins.bottom - 3);
        EXPECT_TRUE(image.rect().contains(margin) && inkColumns(image, margin).first < 0 &&
                    (image.pixel(margin.topLeft()) & 0xFFFFFF) == (expectedGround() & 0xFFFFFF))
            << "no bottom margin of the ground under " << lowest->second << " (" << file << ")";
    }
};

TEST_P(DialogsOnScreen, TheHistorysDialogsHoldEveryButtonWithItsMargins) {
    // An unlock with a clip: the dialogs ask about photos and videos, and "Was this you?" widens for its action.
    ASSERT_NO_FATAL_FAILURE(
        openTheHistoryOfOneUnlock("advanced", R"(,"videoFile":")" + std::string(oneUnlockID) + R"(-video.mp4")"));
    auto& program = *program_;
    auto shown = shownIDs();
    ASSERT_TRUE(program.press("That was me…")) << program.failure();
    ASSERT_TRUE(program.find("push button", "Cancel")) << program.failure();
    expectEveryButtonInside("Was this you?", "was-this-you", {}, shown);
    ASSERT_TRUE(program.press("Cancel") && program.gone("push button", "Cancel")) << program.failure();

    shown = shownIDs();
    ASSERT_TRUE(program.press("Delete all")) << program.failure();
    ASSERT_TRUE(program.find("push button", "Cancel")) << program.failure();
    expectEveryButtonInside("Delete every photo and video?", "delete-all", {}, shown);
    ASSERT_TRUE(program.press("Cancel") && program.gone("push button", "Cancel")) << program.failure();
}

TEST_P(DialogsOnScreen, TheQuitCheckFollowsItsFacesWhereItStands) {
    ASSERT_NO_FATAL_FAILURE(startSetUp("simple"));
    ASSERT_NO_FATAL_FAILURE(checkAndCloseTheVaultOffer());
    auto& program = *program_;
    ASSERT_TRUE(program.turnOn()) << program.failure();

    // A refused quit opens it on the PIN; the PIN typed, it asks for the answer, taller, from the same corner.
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.find("field", "Enter your Vestagon PIN")) << program.failure();
    expectEveryButtonInside("Vestagon is on", "quit-check", {});
    const QPoint corner = originOf("Vestagon is on");
    ASSERT_TRUE(program.type("Enter your Vestagon PIN", program.owner().pin)) << program.failure();
    ASSERT_TRUE(program.find("field", "Answer")) << program.failure();
    expectEveryButtonInside("Vestagon is on", "quit-check-answer", {});
    EXPECT_EQ(originOf("Vestagon is on"), corner) << "the quit check moved";
    // Its way out, whole on the screen, closes it.
    ASSERT_TRUE(program.press("Cancel") && program.gone("frame", "Vestagon is on")) << program.failure();
}

TEST_P(DialogsOnScreen, TheGuardedWindowAndTheSheetsHoldEveryButtonWithItsMarginsOnEachFace) {
    ASSERT_NO_FATAL_FAILURE(startSetUp("simple"));
    ASSERT_NO_FATAL_FAILURE(checkAndCloseTheVaultOffer());
    auto& program = *program_;
    const Margins sheet{.sides = 28, .bottom = 14};

    // Each sheet of the simple view's settings, over its window: its Done bar holds Done. The sheets with
    // steps are checked on each: the vault page's owner gate, and the unlock log's proof and log.
    ASSERT_TRUE(program.trayClick("Settings…")) << program.failure();
    ASSERT_TRUE(program.find("heading", "Vestagon is off.")) << program.failure();
    int sheets = 0;
    for (const std::string row : {"Email alerts", "Web vault", "Video and location", "Watched files and apps", "Alarm",
                                  "Schedule", "Unlock log", "Account"}) {
        const std::string button = buttonStartingWith(row);
        if (button.empty()) continue;
        const auto shown = shownIDs();
        ASSERT_TRUE(program.press(button) && program.find("push button", "Done")) << program.failure();
        // Its page scrolls under the bar: the bar's button is the sheet's own.
        const std::string name = "sheet-" + std::to_string(++sheets);
        expectEveryButtonInside("Vestagon", name, sheet, shown, {"Done"});
        if (row == "Web vault") {
            const auto under = shownIDs();
            ASSERT_TRUE(program.press("Set up web vault")) << program.failure();
            ASSERT_TRUE(program.find("field", "Enter your Vestagon PIN")) << program.failure();
            expectEveryButtonInside("Vestagon", "vault-gate", {}, under);
            ASSERT_TRUE(program.type("Enter your Vestagon PIN", program.owner().pin)) << program.failure();
            ASSERT_TRUE(program.find("field", "Answer")) << program.failure();
            expectEveryButtonInside("Vestagon", "vault-gate-answer", {}, under);
            ASSERT_TRUE(program.press("Cancel") && program.gone("field", "Answer")) << program.failure();
        }
        if (row == "Unlock log") {
            ASSERT_TRUE(program.find("field", "Enter your Vestagon PIN")) << program.failure();
            expectEveryButtonInside("Vestagon", name + "-pin", sheet, shown);
            ASSERT_TRUE(program.type("Enter your Vestagon PIN", program.owner().pin)) << program.failure();
            ASSERT_TRUE(program.find("field", "Answer")) << program.failure();
            expectEveryButtonInside("Vestagon", name + "-answer", sheet, shown);
            ASSERT_TRUE(program.type("Answer", program.owner().answer) && program.press("Check answer") &&
                        program.gone("field", "Answer"))
                << program.failure();
            expectEveryButtonInside("Vestagon", name + "-log", sheet, shown);
        }
        ASSERT_TRUE(program.press("Done") && program.gone("push button", "Done")) << program.failure();
    }

    // The guarded window an unlock opens, on its first face, its PIN face and its answer face: it follows
    // each from the same corner.
    ASSERT_TRUE(program.turnOn()) << program.failure();
    auto shown = shownIDs();
    ASSERT_TRUE(desktop_->lock() && desktop_->unlock());
    ASSERT_TRUE(program.find("push button", "Owner? Enter Vestagon PIN", 30)) << program.failure();
    expectEveryButtonInside("Vestagon", "guarded", {}, shown);
    const QPoint corner = originOf("Vestagon", shown);
    ASSERT_TRUE(program.press("Owner? Enter Vestagon PIN")) << program.failure();
    ASSERT_TRUE(program.find("field", "Enter your Vestagon PIN")) << program.failure();
    expectEveryButtonInside("Vestagon", "guarded-pin", {}, shown);
    EXPECT_EQ(originOf("Vestagon", shown), corner) << "the guarded window moved";
    ASSERT_TRUE(program.type("Enter your Vestagon PIN", program.owner().pin)) << program.failure();
    ASSERT_TRUE(program.find("field", "Answer")) << program.failure();
    expectEveryButtonInside("Vestagon", "guarded-answer", {}, shown);
    EXPECT_EQ(originOf("Vestagon", shown), corner) << "the guarded window moved";
    ASSERT_TRUE(program.type("Answer", program.owner().answer) && program.press("Check answer") &&
                program.gone("field", "Answer"))
        << program.failure();

    // The turn-off sheet over the open settings, on its PIN face and its answer face.
    ASSERT_TRUE(program.gone("push button", "Owner? Enter Vestagon PIN")) << program.failure();
    shown = shownIDs();
    ASSERT_TRUE(program.trayClick("Turn Vestagon off…")) << program.failure();
    ASSERT_TRUE(program.find("field", "Enter your Vestagon PIN")) << program.failure();
    expectEveryButtonInside("Vestagon", "turn-off", {}, shown);
    ASSERT_TRUE(program.type("Enter your Vestagon PIN", program.owner().pin)) << program.failure();
    ASSERT_TRUE(program.find("field", "Answer")) << program.failure();
    expectEveryButtonInside("Vestagon", "turn-off-answer", {}, shown);
    ASSERT_TRUE(program.type("Answer", program.owner().answer) && program.press("Check answer")) << program.failure();
    EXPECT_TRUE(waitFor([&] { return !program.guarded(); }, 20)) << program.log();
}

INSTANTIATE_TEST_SUITE_P(Typefaces, DialogsOnScreen,
                         ::testing::Values("light-brand", "dark-brand", "light-fallback", "dark-fallback"),
                         [](const ::testing::TestParamInfo<std::string>& look) {
                             return look.param.substr(0, look.param.find('-')) +
                                    (look.param.ends_with("-fallback") ? "Fallback" : "Brand");
                         });

}  // namespace
