#include <gtest/gtest.h>

#include "Kestrane/capture/CaptureSettings.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "tests/support/FakeCaptureSession.h"
#include "tests/support/FakeLocationServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using platform::CaptureAuthorization;
using platform::Defaults;
using platform::LocationAuthorization;
using vestagon::CaptureSettings;
using vestagon::ExtrasChoice;

class CaptureSettingsTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir temp;
    std::shared_ptr<Defaults> defaults = Defaults::atPath(temp / "defaults.json");
};

TEST_F(CaptureSettingsTest, ReadsTheStoredSwitches) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, platform::DefaultsValue>> stored;
        bool video, sound, location;
        const char* summary;
    };
    const std::vector<Case> cases = {
        {"fresh install", {}, true, false, false, "Video"},
        {"video off", {{"capture.video", false}}, false, false, false, "Off"},
        {"video as a text still reads on", {{"capture.video", "NO"}}, true, false, false, "Video"},
        {"video as a number still reads on", {{"capture.video", 0}}, true, false, false, "Video"},
        {"location only", {{"capture.video", false}, {"capture.location", true}}, false, false, true, "Location"},
        {"all on; sound does not change the wording",
         {{"capture.video", true}, {"capture.sound", true}, {"capture.location", true}},
         true,
         true,
         true,
         "Video and location"},
        {"sound and location as texts",
         {{"capture.sound", "YES"}, {"capture.location", "1"}},
         true,
         true,
         true,
         "Video and location"},
    };
    for (const auto& c : cases) {
        auto store = Defaults::atPath(temp / (std::string(c.name) + ".json"));
        for (const auto& [key, value] : c.stored) store->setObject(key, value);
        CaptureSettings settings(store);
        EXPECT_EQ(settings.recordVideo(), c.video) << c.name;
        EXPECT_EQ(settings.includeSound(), c.sound) << c.name;
        EXPECT_EQ(settings.addLocation(), c.location) << c.name;
        EXPECT_EQ(settings.summary(), c.summary) << c.name;
    }
}

TEST_F(CaptureSettingsTest, EveryAssignmentPublishesThenWrites) {
    CaptureSettings settings(defaults);
    std::vector<std::pair<bool, std::optional<platform::DefaultsValue>>> seen;
    auto sub = settings.recordVideoPublisher().sink(
        [&](bool on) { seen.emplace_back(on, defaults->objectForKey("capture.video")); });
    int changes = 0;
    auto will = settings.objectWillChange.publisher().sink([&](platform::Unit) { ++changes; });
    settings.setRecordVideo(true);  // unchanged, still written
    settings.setRecordVideo(false);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[1].second.has_value());  // published before the write
    EXPECT_EQ(defaults->objectForKey("capture.video"), platform::DefaultsValue(false));
    EXPECT_EQ(changes, 2);
    settings.setIncludeSound(true);
    settings.setAddLocation(true);
    EXPECT_TRUE(defaults->boolForKey("capture.sound"));
    EXPECT_TRUE(defaults->boolForKey("capture.location"));
    EXPECT_TRUE(CaptureSettings(defaults).includeSound());
}

TEST_F(CaptureSettingsTest, ARefusedWriteLeavesEachSwitchAsStored) {
    ASSERT_TRUE(defaults->setBool("capture.sound", true));
    CaptureSettings settings(defaults);
    platform::ScopedFileFaults faults;
    platform::FileFaults::failWrites(temp / "defaults.json");
    platform::ScopedLogCapture logs;
    std::vector<bool> seen;
    auto sub = settings.recordVideoPublisher().sink([&](bool on) { seen.push_back(on); });

    EXPECT_FALSE(settings.setRecordVideo(false));
    EXPECT_FALSE(settings.setIncludeSound(false));
    EXPECT_FALSE(settings.setAddLocation(true));
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true})) << "shown, then back to what is stored";
    EXPECT_TRUE(settings.recordVideo());
    EXPECT_TRUE(settings.includeSound());
    EXPECT_FALSE(settings.addLocation());
    EXPECT_FALSE(defaults->objectForKey("capture.video")) << "memory holds what the file holds";
    EXPECT_TRUE(defaults->boolForKey("capture.sound"));
    EXPECT_TRUE(
        logs.contains("capture: capture.video not saved: the settings file could not be written, the switch stays on"));
    EXPECT_TRUE(logs.contains(
        "capture: capture.location not saved: the settings file could not be written, the switch stays off"));

    platform::FileFaults::reset();
    EXPECT_TRUE(settings.setAddLocation(true));
    EXPECT_TRUE(CaptureSettings(Defaults::atPath(temp / "defaults.json")).addLocation());
}

TEST_F(CaptureSettingsTest, ChoiceWithinThePermissions) {
    struct Case {
        bool video, sound, location, microphone, locationAllowed;
        ExtrasChoice expected;
    };
    const std::vector<Case> cases = {
        {true, true, true, true, true, {true, true, true}},       {true, true, true, false, true, {true, false, true}},
        {false, true, true, true, true, {false, false, true}},   // no sound without video
        {true, false, true, true, false, {true, false, false}},  // location not allowed
        {false, false, false, true, true, {false, false, false}},
    };
    for (const auto& c : cases) {
        CaptureSettings settings(defaults);
        settings.setRecordVideo(c.video);
        settings.setIncludeSound(c.sound);
        settings.setAddLocation(c.location);
        EXPECT_EQ(settings.choice(c.microphone, c.locationAllowed), c.expected)
            << c.video << c.sound << c.location << c.microphone << c.locationAllowed;
    }
}

TEST_F(CaptureSettingsTest, CurrentChoiceReadsThePermissionsWithoutAsking) {
    CaptureSettings settings(defaults);
    settings.setIncludeSound(true);
    settings.setAddLocation(true);
    testsupport::FakeCaptureDevices devices;
    testsupport::FakeLocationServices location;
    const std::vector<std::tuple<CaptureAuthorization, LocationAuthorization, ExtrasChoice>> cases = {
        {CaptureAuthorization::authorized, LocationAuthorization::authorizedWhenInUse, {true, true, true}},
        {CaptureAuthorization::authorized, LocationAuthorization::authorizedAlways, {true, true, true}},
        {CaptureAuthorization::notDetermined, LocationAuthorization::notDetermined, {true, false, false}},
        {CaptureAuthorization::denied, LocationAuthorization::denied, {true, false, false}},
        {CaptureAuthorization::restricted, LocationAuthorization::restricted, {true, false, false}},
    };
    for (const auto& [microphone, place, expected] : cases) {
        devices.audio = microphone;
        location.status = place;
        EXPECT_EQ(vestagon::currentExtrasChoice(settings, devices, location), expected);
    }
    EXPECT_EQ(devices.accessRequests, 0);
    EXPECT_EQ(location.permissionPrompts, 0);
}

}  // namespace
