// The update gate: the update-required window follows the live terms' minimum build; the terms refresh
// every 21,600 s.
#include <gtest/gtest.h>

#include "Kestrane/upkeep/UpdateGate.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

class UpdateGateTest : public testsupport::VirtualTimeTest {
protected:
    platform::Published<std::optional<std::int64_t>> minimum{std::nullopt};
    std::optional<std::string> build = "212";
    std::vector<std::string> window;
    int refreshes = 0;

    std::shared_ptr<UpdateGate> startGate() {
        auto gate = std::make_shared<UpdateGate>(UpdateGate::Parts{
            .minimumBuild = minimum.publisher(),
            .build = [this] { return build; },
            .openUpdateRequired = [this] { window.push_back("open"); },
            .closeUpdateRequired = [this] { window.push_back("close"); },
            .refreshTerms = [this] { ++refreshes; },
        });
        gate->start();
        return gate;
    }
};

TEST_F(UpdateGateTest, TheWindowOpensBelowTheMinimumAndClosesWhenTheBuildMeetsIt) {
    minimum = 213;
    auto gate = startGate();
    EXPECT_TRUE(window.empty()) << "the current value comes one turn later";
    rt.runUntilIdle();
    EXPECT_EQ(window, (std::vector<std::string>{"open"}));
    minimum = 212;
    rt.runUntilIdle();
    EXPECT_EQ(window.back(), "close");
    for (std::optional<std::int64_t> never :
         {std::optional<std::int64_t>(0), std::optional<std::int64_t>(-3), std::optional<std::int64_t>()}) {
        minimum = never;
        rt.runUntilIdle();
        EXPECT_EQ(window.back(), "close");
    }
    build = std::nullopt;
    minimum = 999;
    rt.runUntilIdle();
    EXPECT_EQ(window.back(), "close") << "an unreadable build never blocks";
}

TEST_F(UpdateGateTest, TheTermsRefreshEverySixHoursWhileTheGateLives) {
    auto gate = startGate();
    rt.advance(21'599);
    EXPECT_EQ(refreshes, 0);
    rt.advance(1);
    EXPECT_EQ(refreshes, 1);
    rt.advance(21'600);
    EXPECT_EQ(refreshes, 2);
    gate.reset();
    rt.advance(21'600);
    EXPECT_EQ(refreshes, 2);
}

}  // namespace
}  // namespace vestagon
