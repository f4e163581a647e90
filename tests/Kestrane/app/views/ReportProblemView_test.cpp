// The report window as a tree: review and copy modes, the crash choice in the preview and the copied text,
// a failed opening turning to copy mode, the "Copied" captions, and Escape.
#include <gtest/gtest.h>

#include "Kestrane/app/views/ReportProblemView.h"
#include "platform/ui/Inspector.h"
#include "shared/TextLocale.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

using namespace platform::ui;

class ReportProblemViewTest : public testsupport::VirtualTimeTest {
protected:
    ScopedTextLocale locale{"en_GB", "UTC"};
    std::vector<std::string> copies;
    std::vector<bool> opens;
    bool mailWorks = true;
    int closes = 0;
    const LastCrash crash{platform::Date::fromSince1970(1741338300), "When: 7 Mar 2025, 09:05\nSignal: SIGSEGV (11)"};

    ReportProblemView view(ReportProblemView::Mode mode, std::optional<LastCrash> withCrash) {
        return ReportProblemView{.mode = mode,
                                 .crash = std::move(withCrash),
                                 .close = [this] { ++closes; },
                                 .parts = {.openMail =
                                               [this](bool include, const ProblemReport::Opened& opened) {
                                                   opens.push_back(include);
                                                   opened(mailWorks);
                                               },
                                           .copy = [this](const std::string& text) { copies.push_back(text); },
                                           .about =
                                               [] {
                                                   return ProblemReport::AboutComputer{
                                                       "1.5 (212)", true,  platform::ProgramPlace::package,
                                                       "12",        "Box", true};
                                               }}};
    }
};

TEST_F(ReportProblemViewTest, ReviewWithACrashThatTheOwnerLeavesOut) {
    ViewGraph graph{[&] { return View(view(ReportProblemView::Mode::review, crash)); }};
    Inspector ui{graph};
    EXPECT_TRUE(ui.hasText("Report a problem"));
    EXPECT_TRUE(ui.textContaining("Your mail app opens a new email to "));
    EXPECT_TRUE(
        ui.hasText("Vestagon crashed on 7 March 2025. This summary stays on this computer unless you "
                   "include it."));
    EXPECT_TRUE(ui.textContaining("Signal: SIGSEGV (11)")) << "the preview shows the crash while included";
    EXPECT_EQ(graph.root().frame.size().width, 440);

    EXPECT_TRUE(ui.press("Copy the text"));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].starts_with("\n\nAbout this computer\n")) << "copied untrimmed";
    EXPECT_NE(copies[0].find("Signal: SIGSEGV (11)"), std::string::npos);
    EXPECT_TRUE(ui.button("Copied"));

    EXPECT_TRUE(ui.flip("Include the last crash"));
    EXPECT_FALSE(ui.textContaining("Signal: SIGSEGV (11)"));
    EXPECT_TRUE(ui.press("Write the email"));
    EXPECT_EQ(opens, std::vector<bool>{false});
    EXPECT_EQ(closes, 1);
}

TEST_F(ReportProblemViewTest, AFailedOpeningTurnsToCopyModeAndTheCaptionsFollowTheLastCopy) {
    mailWorks = false;
    ViewGraph graph{[&] { return View(view(ReportProblemView::Mode::review, crash)); }};
    Inspector ui{graph};
    EXPECT_TRUE(ui.press("Copy the text"));
    EXPECT_TRUE(ui.press("Write the email"));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(ui.textContaining("There's no mail app set up on this computer."));
    EXPECT_TRUE(ui.button("Copied")) << "the main button: the text was copied last";
    EXPECT_TRUE(ui.press("Copy the address"));
    EXPECT_EQ(copies.back(), ProblemReport::supportAddress());
    EXPECT_TRUE(ui.button("Copy"));
    EXPECT_TRUE(ui.button("Copied"));
    EXPECT_TRUE(ui.pressShortcut("escape"));
    EXPECT_EQ(closes, 1);
}

TEST_F(ReportProblemViewTest, CopyModeWithoutACrashHasNoChoice) {
    ViewGraph graph{[&] { return View(view(ReportProblemView::Mode::copy, std::nullopt)); }};
    Inspector ui{graph};
    EXPECT_FALSE(ui.toggle("Include the last crash"));
    EXPECT_TRUE(ui.button("Done"));
    EXPECT_TRUE(ui.press("Copy"));
    EXPECT_EQ(copies.back().find("Last crash"), std::string::npos);
    EXPECT_TRUE(ui.pressShortcut("escape"));
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace vestagon
