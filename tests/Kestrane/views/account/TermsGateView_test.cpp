// The terms gate: its headline, the checkbox that frees "Continue", the version an agreement records, and
// the links.
#include <gtest/gtest.h>

#include "Kestrane/views/account/TermsGateLayout.h"
#include "Kestrane/views/account/TermsGateView.h"
#include "shared/Theme.h"
#include "tests/Kestrane/views/account/AccountViewsTest.h"

namespace {

using namespace platform::ui;
using vestagon::TermsGateLayout;
using vestagon::TermsGateView;

const char* checkbox = TermsGateLayout::checkboxText;

class TermsGateTest : public accountviewstest::AccountViewsTest {
protected:
    int doneCalls = 0;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open() {
        graph = graphOf([this] { return TermsGateView{[this] { ++doneCalls; }, terms}; });
        ui = std::make_unique<Inspector>(*graph);
    }
};

TEST_F(TermsGateTest, TheHeadlineFollowsWhetherAnyAgreementIsStored) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        const char* headline;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, "Before you start."},
        {"the current version", "2026-10-07.2", "We've updated our terms."},
        {"an old version", "2025-01-01", "We've updated our terms."},
        {"an empty text", "", "We've updated our terms."},
    };
    for (const auto& c : cases) {
        if (c.stored)
            defaults->setString("agreement.version", *c.stored);
        else
            defaults->removeObjectForKey("agreement.version");
        open();
        EXPECT_TRUE(ui->hasText(c.headline)) << c.name;
        EXPECT_EQ(ui->hasText("Before you start."), !c.stored.has_value()) << c.name;
    }
}

TEST_F(TermsGateTest, ContinueWaitsForTheTickAndASecondTickTakesItBack) {
    open();
    for (const char* point : {"You must be 18 or over.", checkbox, "Terms of Service", "Privacy Policy"})
        EXPECT_TRUE(ui->hasText(point)) << point;
    EXPECT_TRUE(ui->textContaining("Never use it on someone else's computer"));
    EXPECT_TRUE(ui->isDisabled("Continue"));
    EXPECT_FALSE(ui->press("Continue"));

    // Assistive technology meets a check box that says whether it is ticked.
    auto says = [&] { return ui->button(checkbox)->semantics.traits & (traitToggle | traitSelected); };
    EXPECT_EQ(says(), traitToggle);
    ASSERT_TRUE(ui->press(checkbox));
    EXPECT_FALSE(ui->isDisabled("Continue"));
    EXPECT_EQ(ui->colorOf(checkbox), vestagon::Theme::ink);
    EXPECT_EQ(says(), traitToggle | traitSelected);
    ASSERT_TRUE(ui->press(checkbox));
    EXPECT_TRUE(ui->isDisabled("Continue"));
    EXPECT_EQ(says(), traitToggle);

    rt.runUntilIdle();
    EXPECT_FALSE(defaults->objectForKey("agreement.version"));
    EXPECT_EQ(doneCalls, 0);
}

TEST_F(TermsGateTest, AgreeingRecordsTheNewerVersionTimeFirstThenCallsDoneOnce) {
    struct Case {
        const char* name;
        std::optional<std::string> live;
        const char* recorded;
    };
    const Case cases[] = {
        {"never fetched", std::nullopt, "2026-10-07.2"},
        {"an older live version", "2026-01-15.4", "2026-10-07.2"},
        {"a newer live version", "2026-11-02", "2026-11-02"},
        {"an unreadable live version", "soon", "2026-10-07.2"},
    };
    for (const auto& c : cases) {
        defaults->removeObjectForKey("agreement.version");
        defaults->removeObjectForKey("agreement.at");
        terms->version = c.live;
        doneCalls = 0;
        open();
        std::vector<std::string> writes;
        auto at = defaults->observe("agreement.at", [&](const auto&) { writes.push_back("at"); });
        auto version = defaults->observe("agreement.version", [&](const auto&) { writes.push_back("version"); });

        rt.advance(30);
        ASSERT_TRUE(ui->press(checkbox)) << c.name;
        ASSERT_TRUE(ui->press("Continue")) << c.name;
        rt.runUntilIdle();
        EXPECT_EQ(defaults->stringForKey("agreement.version"), std::string(c.recorded)) << c.name;
        EXPECT_NEAR(defaults->doubleForKey("agreement.at"), platform::Date::now().since1970(), 0.001) << c.name;
        EXPECT_EQ(writes, (std::vector<std::string>{"at", "version"})) << c.name;
        EXPECT_EQ(doneCalls, 1) << c.name;
    }
}

TEST_F(TermsGateTest, TheLinksOpenTheLiveTermsPages) {
    open();
    terms->terms = std::string("https://example.test/terms-2");
    ASSERT_TRUE(ui->press("Terms of Service"));
    ASSERT_TRUE(ui->press("Privacy Policy"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.test/terms-2", "https://vestagon.app/privacy"}));
}

}  // namespace
