// The windows of updates, the problem report and What's New, light and dark, written as PNG files under
// <build>/screenshots for review.
#include <gtest/gtest.h>

#include <filesystem>

#include "Kestrane/app/views/ReportProblemView.h"
#include "Kestrane/app/views/UpdateRequiredView.h"
#include "Kestrane/app/views/WhatsNewLayout.h"
#include "platform/host/Window.h"
#include "shared/TextLocale.h"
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

TEST_F(AppScreens, ReportInReviewAndCopyWithAndWithoutACrash) {
    ScopedTextLocale locale("en_GB", "UTC");
    LastCrash crash{platform::Date::fromSince1970(1741338300),
                    "When: 7 Mar 2025, 09:05\nVestagon version: 1.5 (212)\nSignal: SIGSEGV (11)\nCrashing thread, top "
                    "frames:\n0   Vestagon + 0x548a8\n1   Vestagon + 0x54c61\n2   libc.so.6 + 0x2724a"};
    auto about = [] {
        return ProblemReport::AboutComputer{"1.5 (212)",           true,          platform::ProgramPlace::package,
                                            "12 (6.1.0-13-amd64)", "ThinkPad X1", true};
    };
    struct Case {
        const char* name;
        ReportProblemView::Mode mode;
        bool withCrash;
    };
    const Case cases[] = {{"report-review-crash", ReportProblemView::Mode::review, true},
                          {"report-copy-crash", ReportProblemView::Mode::copy, true},
                          {"report-copy", ReportProblemView::Mode::copy, false}};
    for (const auto& c : cases) {
        auto view = ReportProblemView{
            .mode = c.mode,
            .crash = c.withCrash ? std::optional<LastCrash>(crash) : std::nullopt,
            .close = [] {},
            .parts = {.openMail = [](bool, const ProblemReport::Opened& opened) { opened(false); },
                      .copy = [](const std::string&) {},
                      .about = about}};
        auto images = shoot([view] { return View(view); }, "Report a problem", c.name);
        EXPECT_EQ(images[0].width(), 440) << c.name;
    }
}

TEST_F(AppScreens, WhatsNewWithOneItemAndWithFive) {
    auto one = *WhatsNew::dueSheet("1.5", {"1.5", {}}, {DripFeature::backstop}, true);
    auto five = *WhatsNew::versionSheet("1.5", {}, true);
    for (const auto& [sheet, name, height] :
         {std::tuple{one, "whatsnew-one", 328}, std::tuple{five, "whatsnew-five", 680}}) {
        auto view = WhatsNewView{
            .sheet = sheet, .go = [](WhatsNew::Place) {}, .close = [] {}, .markShown = [](const WhatsNew::Sheet&) {}};
        auto images = shoot([view] { return View(view); }, "What's New", name);
        EXPECT_EQ(images[0].height(), height) << name;
    }
}

}  // namespace
