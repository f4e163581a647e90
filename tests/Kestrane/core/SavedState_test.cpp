#include <gtest/gtest.h>

#include <functional>

#include "Kestrane/core/SavedState.h"
#include "Kestrane/core/SessionMark.h"
#include "tests/Kestrane/core/CoreFixtures.h"

namespace {

using namespace coretest;
using platform::Json;
using vestagon::ArmSource;
using vestagon::SavedState;
using vestagon::SavedStateReading;

TEST(SavedStateJson, WritesTheStoredBytesAndReadsThemBack) {
    std::string golden = fixture("state-full.json");
    EXPECT_EQ(fullState().encoded(), golden);
    SavedStateReading reading;
    auto read = SavedState::decode(golden, &reading);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, fullState());
    EXPECT_EQ(reading.skippedEvents, 0);
    EXPECT_TRUE(reading.unreadableFields.empty());
}

TEST(SavedStateJson, LeavesOutWhatIsAbsent) {
    SavedState state;
    EXPECT_EQ(state.encoded(), R"({"events":[]})");
    state.armedAtBoot = std::nan("");
    EXPECT_EQ(state.encoded(), R"({"events":[]})");
}

struct StateCase {
    std::string name;
    std::string text;
    int skipped;
    std::vector<std::string> fields;
    std::function<void(const SavedState&)> check;
};

TEST(SavedStateJson, DropsWhatIsDamagedAndNamesIt) {
    const std::string good = fixture("unlock-fresh.json");
    const std::string noID = R"({"date":"2026-01-05T09:00:00Z","photoFiles":[]})";
    const std::string occurrence = R"({"windowID":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8",)"
                                   R"("start":"2026-01-05T09:00:00Z","end":"2026-01-05T17:00:00Z","key":"k"})";
    auto none = [](const SavedState&) {};
    const std::vector<StateCase> cases = {
        {"empty object", "{}", 0, {"events"}, [](const SavedState& s) { EXPECT_EQ(s, SavedState{}); }},
        {"empty list", R"({"events":[]})", 0, {}, none},
        {"events not a list", R"({"events":{}})", 0, {"events"}, none},
        {"bad records skipped",
         R"({"events":[)" + good + ",null," + noID + "," + good + "]}",
         2,
         {},
         [](const SavedState& s) { EXPECT_EQ(s.events.size(), 2u); }},
        {"arm source case matters",
         R"({"events":[],"armedAt":"2026-01-05T09:00:00Z","armedBy":{"by":"Owner"}})",
         0,
         {"armedBy"},
         [](const SavedState& s) {
             EXPECT_FALSE(s.armedBy);
             EXPECT_EQ(s.armedAt, kNine);
         }},
        {"schedule needs its occurrence", R"({"events":[],"armedBy":{"by":"schedule"}})", 0, {"armedBy"}, none},
        {"schedule with its occurrence",
         R"({"events":[],"armedBy":{"by":"schedule","occurrence":)" + occurrence + "}}",
         0,
         {},
         [](const SavedState& s) { EXPECT_EQ(s.armedBy->occurrence()->key, "k"); }},
        {"occurrence beside the owner ignored",
         R"({"events":[],"armedBy":{"by":"owner","occurrence":5}})",
         0,
         {},
         [](const SavedState& s) { EXPECT_EQ(s.armedBy, ArmSource::owner()); }},
        {"iphone-away",
         R"({"events":[],"armedBy":{"by":"iphone-away"}})",
         0,
         {},
         [](const SavedState& s) { EXPECT_EQ(s.armedBy, ArmSource::phoneAway()); }},
        {"negative monotonic reading", R"({"events":[],"armedAtMonotonicNs":-1})", 0, {"armedAtMonotonicNs"}, none},
        {"fractional monotonic reading", R"({"events":[],"armedAtMonotonicNs":1.5})", 0, {"armedAtMonotonicNs"}, none},
        {"whole boot time",
         R"({"events":[],"armedAtBoot":1767600000})",
         0,
         {},
         [](const SavedState& s) { EXPECT_EQ(s.armedAtBoot, 1767600000.0); }},
        {"boot time as text", R"({"events":[],"armedAtBoot":"1767600000"})", 0, {"armedAtBoot"}, none},
        {"null is absent", R"({"events":[],"armedAt":null,"cameraOff":null})", 0, {}, none},
        {"fields named in field order",
         R"({"armedBy":{"by":"x"},"events":[],"armedAt":"today"})",
         0,
         {"armedAt", "armedBy"},
         none},
        {"camera-off alert needs every key",
         R"({"events":[],"cameraOff":{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301",)"
         R"("at":"2026-01-05T09:00:00Z","alert":"gone"}})",
         0,
         {"cameraOff"},
         none},
        {"update install without boot",
         R"({"events":[],"updateInstall":{"at":"2026-01-05T09:00:00Z",)"
         R"("signal":"none","screenLocked":false}})",
         0,
         {},
         [](const SavedState& s) {
             EXPECT_EQ(s.updateInstall, (vestagon::UpdateInstall{kNine, "none", false, {}}));
         }},
        {"update install without screenLocked",
         R"({"events":[],"updateInstall":{"at":"2026-01-05T09:00:00Z",)"
         R"("signal":"locked"}})",
         0,
         {"updateInstall"},
         none},
        {"unknown keys ignored", R"({"events":[],"later":true})", 0, {}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedStateReading reading;
        auto state = SavedState::decode(c.text, &reading);
        ASSERT_TRUE(state);
        EXPECT_EQ(reading.skippedEvents, c.skipped);
        EXPECT_EQ(reading.unreadableFields, c.fields);
        c.check(*state);
        EXPECT_EQ(SavedState::decode(c.text), state) << "reading without a report gives the same state";
    }
}

TEST(SavedStateJson, OnlyAnObjectIsASavedState) {
    for (const char* text : {"[]", "null", "\"state\"", "{\"events\":[", ""})
        EXPECT_FALSE(SavedState::decode(text)) << text;
}

TEST(ArmSourceJson, NamesAnUnknownSource) {
    std::string why;
    EXPECT_FALSE(ArmSource::fromJson(Json::parse(R"({"by":"Owner"})"), &why));
    EXPECT_EQ(why, "Unknown arm source Owner");
    EXPECT_EQ(platform::dump(ArmSource::remote().toJson()), R"({"by":"remote"})");
    EXPECT_EQ(platform::dump(ArmSource::phoneAway().toJson()), R"({"by":"iphone-away"})");
}

TEST(UpdateInstallJson, BootIsWrittenOnlyWhenSet) {
    vestagon::UpdateInstall install{kNine, "display-sleep", false, std::nullopt};
    EXPECT_EQ(platform::dump(install.toJson()),
              R"({"at":"2026-01-05T09:00:00Z","signal":"display-sleep","screenLocked":false})");
    EXPECT_EQ(vestagon::UpdateInstall::fromJson(install.toJson()), install);
}

TEST(SessionMarkJson, RoundTripsAndNeedsBothKeys) {
    vestagon::SessionMark mark{1767600000.5, 42};
    EXPECT_EQ(platform::dump(mark.toJson()), R"({"boot":1767600000.5,"session":42})");
    EXPECT_EQ(vestagon::SessionMark::fromJson(mark.toJson()), mark);
    EXPECT_FALSE(vestagon::SessionMark::fromJson(Json::parse(R"({"boot":1767600000})")));
    EXPECT_FALSE(vestagon::SessionMark::fromJson(Json::parse(R"({"boot":1,"session":4294967296})")));
}

}  // namespace
