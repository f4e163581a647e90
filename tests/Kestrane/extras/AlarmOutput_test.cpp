// The alarm's output device and its volume over a scripted sound server.
#include "Kestrane/extras/AlarmOutput.h"

#include <gtest/gtest.h>

#include "tests/support/FakeAudioSystem.h"

namespace vestagon {
namespace {

using Levels = std::map<std::uint32_t, float>;

TEST(AlarmOutputTest, TheFirstBuiltInOutputIsChosenElseTheDefault) {
    testsupport::FakeAudioSystem audio;
    audio.add({.id = 3, .name = "usb", .builtIn = false, .hasOutput = true});
    audio.add({.id = 5, .name = "internal-input", .builtIn = true, .hasOutput = false});
    audio.add({.id = 7, .name = "speakers", .builtIn = true, .hasOutput = true});
    audio.defaultDevice = 3;
    EXPECT_EQ(alarmOutput(), 7u);

    audio.list.pop_back();  // only external outputs
    EXPECT_EQ(alarmOutput(), 3u);
    audio.defaultDevice = 0;
    EXPECT_EQ(alarmOutput(), std::nullopt);
    audio.listFails = true;
    audio.defaultDevice = std::nullopt;
    EXPECT_EQ(alarmOutput(), std::nullopt);
    EXPECT_TRUE(listOutputs().empty());
}

TEST(AlarmOutputTest, ReadVolumeFollowsTheElementsTheDeviceHas) {
    struct Case {
        const char* name;
        Levels levels;
        std::set<std::uint32_t> failing;
        std::optional<std::uint32_t> muted;
        bool muteFails;
        bool builtIn;
        std::optional<SavedVolume> expected;
    };
    const Case cases[] = {
        {"element 0 stands for the device, 1 and 2 not read",
         {{0, 0.4f}, {1, 0.2f}, {2, 0.3f}},
         {},
         1,
         false,
         true,
         SavedVolume{9, {{0, 0.4f}}, 1, "out"}},
        {"element 0 failing: no level, channels not tried",
         {{1, 0.2f}, {2, 0.3f}},
         {0},
         0,
         false,
         true,
         SavedVolume{9, {}, 0, "out"}},
        {"element 0 failing and no mute: nothing", {{1, 0.2f}}, {0}, std::nullopt, false, true, std::nullopt},
        {"no element 0: the channels each",
         {{1, 0.2f}, {2, 0.3f}},
         {},
         std::nullopt,
         false,
         true,
         SavedVolume{9, {{1, 0.2f}, {2, 0.3f}}, std::nullopt, "out"}},
        {"mute unreadable: absent",
         {{0, 0.5f}},
         {},
         std::nullopt,
         true,
         true,
         SavedVolume{9, {{0, 0.5f}}, std::nullopt, "out"}},
        {"only an external output: the default is read",
         {{0, 0.6f}},
         {},
         0,
         false,
         false,
         SavedVolume{9, {{0, 0.6f}}, 0, "out"}},
    };
    for (const auto& c : cases) {
        testsupport::FakeAudioSystem audio;
        auto& device = audio.add({.id = 9, .name = "out", .builtIn = c.builtIn, .hasOutput = true});
        device.levels = c.levels;
        device.failingLevels = c.failing;
        device.muted = c.muted;
        device.muteReadFails = c.muteFails;
        audio.defaultDevice = 9;
        EXPECT_EQ(readVolume(), c.expected) << c.name;
    }
}

TEST(AlarmOutputTest, FullLevelsAndSetVolumeWriteEachElementThenTheMute) {
    EXPECT_EQ(fullLevels({{1, 0.2f}, {2, 0.0f}}), (Levels{{1, 1.0f}, {2, 1.0f}}));
    testsupport::FakeAudioSystem audio;
    auto& device = audio.add({.id = 4, .name = "out", .builtIn = true, .hasOutput = true});
    device.levels = {{1, 0.2f}, {2, 0.3f}};
    setVolume({{1, 1.0f}, {2, 1.0f}}, std::nullopt, 4);
    setVolume({{1, 0.2f}}, 1, 4);
    using W = testsupport::FakeAudioSystem::Write;
    EXPECT_EQ(audio.writes, (std::vector<W>{{4, 1, 1.0f}, {4, 2, 1.0f}, {4, 1, 0.2f}, {4, 99, 1.0f}}));
}

TEST(AlarmOutputTest, ASavedVolumeRecordFindsItsDeviceAgainByName) {
    SavedVolume saved{12, {{0, 0.35f}}, 1, "alsa_output.pci.analog-stereo"};
    std::vector<AudioOutput> now{{2, false, true, "usb"}, {30, true, true, "alsa_output.pci.analog-stereo"}};
    auto back = SavedVolume::fromRecord(saved.record(), now);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->device, 30u);
    EXPECT_EQ(back->levels, saved.levels);
    EXPECT_EQ(back->muted, 1u);
    EXPECT_EQ(SavedVolume::fromRecord(saved.record(), {{2, false, true, "usb"}}), std::nullopt) << "device gone";
    auto record = saved.record();
    record.insert_or_assign("muted", std::int64_t{7});
    EXPECT_EQ(SavedVolume::fromRecord(record, now), std::nullopt) << "a mute that is no 0 or 1";
    record = saved.record();
    record.insert_or_assign("levels", platform::DefaultsValue::Dictionary{{"x", 0.3}});
    EXPECT_EQ(SavedVolume::fromRecord(record, now), std::nullopt) << "an element that is no number";
}

}  // namespace
}  // namespace vestagon
