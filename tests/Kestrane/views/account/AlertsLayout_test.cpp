// The e-mail alerts sheet's layout: the sign-in block or the switch card, the switch's title by the video
// setting, and the provider note in both.
#include <gtest/gtest.h>

#include "Kestrane/views/account/AlertsLayout.h"
#include "platform/ui/Inspector.h"
#include "shared/Theme.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace platform::ui;
using vestagon::AlertsLayout;

const char* withVideo = "Email me the photos and video";
const char* photosOnly = "Email me the photos";

class AlertsLayoutTest : public testsupport::VirtualTimeTest {
protected:
    AlertsLayout::State state;
    std::vector<bool> moves;
    ViewGraph graph{[this] {
        return AlertsLayout{state, {[this](bool on) { moves.push_back(on); }}, Text("the sign-in choices")};
    }};
    Inspector ui{graph};
};

TEST_F(AlertsLayoutTest, SignedOutAsksForASignInAndHasNoSwitch) {
    for (const char* text : {"Email alerts", AlertsLayout::explanation, AlertsLayout::signInLine, "the sign-in choices",
                             AlertsLayout::providerNote})
        EXPECT_TRUE(ui.hasText(text)) << text;
    EXPECT_FALSE(ui.toggle(withVideo));
    EXPECT_GT(ui.text("the sign-in choices")->frame.y, ui.text(AlertsLayout::signInLine)->frame.y);
    EXPECT_GT(ui.text(AlertsLayout::providerNote)->frame.y, ui.text("the sign-in choices")->frame.y);
}

TEST_F(AlertsLayoutTest, SignedInTheSwitchNamesTheAddressAndFollowsTheVideoSetting) {
    state.email = "owner@example.com";
    state.wantsAlerts = true;
    EXPECT_FALSE(ui.hasText(AlertsLayout::signInLine));
    EXPECT_FALSE(ui.hasText("the sign-in choices"));
    EXPECT_TRUE(ui.hasText("To owner@example.com"));
    EXPECT_TRUE(ui.hasText(AlertsLayout::providerNote));
    EXPECT_EQ(ui.isOn(withVideo), true);
    EXPECT_EQ(ui.colorOf(withVideo), vestagon::Theme::ink);
    EXPECT_EQ(ui.colorOf("To owner@example.com"), vestagon::Theme::inkSoft);

    // Moving the switch only reports the new value; what it shows stays with the state.
    ASSERT_TRUE(ui.flip(withVideo));
    EXPECT_EQ(moves, std::vector<bool>{false});
    EXPECT_EQ(ui.isOn(withVideo), true);

    state.recordVideo = false;
    state.wantsAlerts = false;
    graph.setNeedsRender();
    EXPECT_FALSE(ui.toggle(withVideo));
    EXPECT_EQ(ui.isOn(photosOnly), false);
}

}  // namespace
