#include <gtest/gtest.h>

#include "Kestrane/views/capture/CaptureSettingsLayout.h"
#include "platform/ui/Inspector.h"
#include "shared/Theme.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace platform::ui;
using vestagon::CaptureSettingsLayout;
using vestagon::Theme;
using vestagon::SoundWarning;

const char* video = "Record a short video";
const char* sound = "Include sound";
const char* location = "Add location to alerts";

class LayoutTest : public testsupport::VirtualTimeTest {
protected:
    CaptureSettingsLayout::State state;
    std::vector<std::pair<std::string, bool>> calls;
    ViewGraph graph{[this] {
        return CaptureSettingsLayout{
            state,
            {[this](bool on) { calls.emplace_back("video", on); }, [this](bool on) { calls.emplace_back("sound", on); },
             [this](bool on) { calls.emplace_back("location", on); }}};
    }};
    Inspector ui{graph};
};

TEST_F(LayoutTest, FreshPageShowsTheSwitchesAndNoWarning) {
    for (const char* text : {"Video and location", video, sound, location,
                             "Off unless you turn it on. Uses the microphone while the video records.",
                             "Where your computer was when it was unlocked, with a link to a map."})
        EXPECT_TRUE(ui.hasText(text)) << text;
    EXPECT_TRUE(ui.textContaining("The video and location are kept on this computer."));
    EXPECT_EQ(ui.isOn(video), true);
    EXPECT_EQ(ui.isOn(sound), false);
    EXPECT_EQ(ui.isOn(location), false);
    EXPECT_FALSE(ui.byAccessibilityLabel(std::string("Warning: ") + SoundWarning::text));
    EXPECT_FALSE(ui.isDisabled(sound));
    EXPECT_EQ(ui.colorOf(video), Theme::ink);
    EXPECT_EQ(ui.colorOf("Where your computer was when it was unlocked, with a link to a map."), Theme::inkSoft);
}

TEST_F(LayoutTest, FlippingCallsTheActionAndLeavesTheSwitchToTheState) {
    EXPECT_TRUE(ui.flip(video));
    EXPECT_TRUE(ui.flip(sound));
    EXPECT_TRUE(ui.flip(location));
    EXPECT_EQ(calls,
              (std::vector<std::pair<std::string, bool>>{{"video", false}, {"sound", true}, {"location", true}}));
    EXPECT_EQ(ui.isOn(video), true);
    EXPECT_EQ(ui.isOn(sound), false);
}

TEST_F(LayoutTest, WithoutVideoTheSoundSectionIsDimmedAndKeepsItsPosition) {
    state.recordVideo = false;
    state.includeSound = true;
    EXPECT_TRUE(ui.isDisabled(sound));
    EXPECT_EQ(ui.isOn(sound), true);
    EXPECT_FALSE(ui.flip(sound));
    EXPECT_TRUE(calls.empty());
    EXPECT_DOUBLE_EQ(ui.opacityAround(*ui.text(sound)), 0.5);
    EXPECT_DOUBLE_EQ(ui.opacityAround(*ui.text(location)), 1.0);
}

TEST_F(LayoutTest, SoundOnShowsTheWarningAsOneElement) {
    state.includeSound = true;
    const Node* warning = ui.byAccessibilityLabel(std::string("Warning: ") + SoundWarning::text);
    ASSERT_TRUE(warning);
    EXPECT_TRUE(ui.component("SoundWarning"));
}

TEST_F(LayoutTest, ProblemLineInDangerUnderTheCard) {
    state.problem =
        "Microphone access is off: no sound server (PulseAudio or PipeWire) is running. Start one, then "
        "try again.";
    ASSERT_TRUE(ui.hasText(*state.problem));
    EXPECT_EQ(ui.colorOf(*state.problem), Theme::danger);
    EXPECT_GT(ui.text(*state.problem)->frame.y, ui.text(location)->frame.y);
}

}  // namespace
