// View modes and pane requests.
#include <gtest/gtest.h>

#include "Kestrane/core/ViewMode.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

class ViewModeTest : public testsupport::VirtualTimeTest {};

TEST_F(ViewModeTest, PaneRequestsCarryTheirPaneAndRejectOthers) {
    std::optional<MainPane> received;
    auto token = rt.notices().addObserver(mainPaneRequestedNotice,
                                          [&](const platform::Notice& n) { received = requestedMainPane(n); });
    postMainPane(MainPane::settings);
    EXPECT_EQ(received, MainPane::settings);

    struct Case {
        platform::UserInfo info;
        std::optional<MainPane> pane;
    };
    const Case cases[] = {
        {{{"pane", std::string("unlocks")}}, MainPane::unlocks},
        {{{"pane", std::string("Unlocks")}}, std::nullopt},
        {{{"pane", 3}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(requestedMainPane({mainPaneRequestedNotice, c.info}), c.pane);
}

TEST_F(ViewModeTest, TextsRoundTripAndUnknownTextsGiveNone) {
    for (MainPane pane : allMainPanes) EXPECT_EQ(mainPaneFrom(text(pane)), pane);
    EXPECT_EQ(viewModeFrom("simple"), ViewMode::simple);
    EXPECT_EQ(viewModeFrom("advanced"), ViewMode::advanced);
    EXPECT_EQ(viewModeFrom("Simple"), std::nullopt);
    EXPECT_EQ(text(ViewMode::simple), "simple");
}

}  // namespace
}  // namespace vestagon
