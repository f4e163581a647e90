// Pictures of the widget as the widget host draws it from the built plug-in on the offscreen platform:
// every family off with no unlocks and on with 12 unconfirmed (8 listed), light and dark, and the small
// family in the accented mode. Written to <build>/screenshots/widget-<state>-<family>-<scheme>.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>

#include "platform/foundation/Defaults.h"
#include "platform/widgets/WidgetEnvironment.h"
#include "shared/WidgetStatus.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::readText;

const std::filesystem::path screenshots = std::filesystem::path(VESTAGON_BINARY_DIR) / "screenshots";

class WidgetScreensTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env = testsupport::privateDesktop(
        home.path(), {{"QT_QPA_PLATFORM", "offscreen"}, {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}});
    testsupport::ChildProcesses processes;

    void store(const vestagon::WidgetStatus& status) {
        std::filesystem::create_directories(home / "config/Vestagon");
        auto suite = platform::Defaults::atPath(home / "config/Vestagon" /
                                                (std::string(platform::Defaults::appGroupSuiteName) + ".json"));
        ASSERT_TRUE(status.save(suite));
    }
    /// Runs the host's snapshot for `args` and moves each picture to the screenshots as widget-<state>-<file>.
    std::vector<std::filesystem::path> snapshot(const std::string& state, std::vector<std::string> args) {
        auto out = home / state;
        std::filesystem::create_directories(out);
        args.insert(args.begin(), (std::filesystem::path(VESTAGON_WIDGETS_DIR) / "vestagon-widgets").string());
        args.insert(args.end(), {"--snapshot", out.string()});
        auto log = home / (state + ".log");
        EXPECT_EQ(processes.finish(processes.spawn(args, log), 120), 0) << readText(log);
        std::filesystem::create_directories(screenshots);
        std::vector<std::filesystem::path> written;
        for (const auto& e : std::filesystem::directory_iterator(out)) {
            auto target = screenshots / ("widget-" + state + "-" + e.path().filename().string());
            std::filesystem::copy_file(e.path(), target, std::filesystem::copy_options::overwrite_existing);
            written.push_back(target);
        }
        return written;
    }
};

std::vector<std::string> everyFamily() {
    return {"--family", "small", "--family", "medium", "--family", "large", "--family", "extraLarge"};
}

TEST_F(WidgetScreensTest, EveryFamilyOffAndOnInBothSchemesAndTheSmallOneAccented) {
    store({});
    auto off = snapshot("off", everyFamily());
    vestagon::WidgetStatus on;
    on.isOn = true;
    auto now = platform::Date::now().secondsSince2001;
    on.since = platform::Date{now - 7200};
    on.othersCount = 12;
    for (int i = 0; i < 8; ++i) on.recent.push_back(platform::Date{now - 1800.0 * (i + 1)});
    store(on);
    auto lit = snapshot("on12", everyFamily());
    auto accented = snapshot("accented", {"--family", "small", "--mode", "accented"});
    EXPECT_EQ(off.size(), 8u);
    EXPECT_EQ(lit.size(), 8u);
    EXPECT_EQ(accented.size(), 2u);

    // Each picture is its family's size at two pixels a point, on the widget ground of its scheme.
    for (const auto& group : {off, lit, accented})
        for (const auto& file : group) {
            QImage image(QString::fromStdString(file.string()));
            ASSERT_FALSE(image.isNull()) << file;
            std::string name = file.filename().string();
            auto family = name.substr(name.find('-', 7) + 1);
            family = family.substr(0, family.find('-'));
            auto size = platform::widgets::displaySize(*platform::widgets::familyNamed(family));
            EXPECT_EQ(image.width(), static_cast<int>(size.width * 2)) << name;
            EXPECT_EQ(image.height(), static_cast<int>(size.height * 2)) << name;
            bool dark = name.find("-dark") != std::string::npos;
            EXPECT_EQ(image.pixelColor(4, image.height() - 4).rgb() & 0xFFFFFF, dark ? 0x0B0B0Cu : 0xF4F6FBu) << name;
        }
}

}  // namespace
