// The widget's status record: its stored bytes, and how a stored record reads back.
#include "shared/WidgetStatus.h"

#include <gtest/gtest.h>

#include "platform/foundation/Defaults.h"
#include "tests/support/ScopedUserFolders.h"

using vestagon::WidgetStatus;

namespace {

platform::Date at(double since2001) { return platform::Date::fromSince2001(since2001); }

TEST(WidgetStatusTest, WritesTheExampleRecordByteForByte) {
    // On since 09:30:00 UTC on 2 March 2026, with two earlier unlocks.
    WidgetStatus status{
        .isOn = true, .since = at(794136600), .othersCount = 2, .recent = {at(794132130), at(794095510)}};
    EXPECT_EQ(
        status.json(),
        R"({"isOn":true,"lockdown":false,"since":794136600,"leftApp":false,"othersCount":2,"recent":[794132130,794095510]})");
    EXPECT_EQ(WidgetStatus{}.json(), R"({"isOn":false,"lockdown":false,"leftApp":false,"othersCount":0,"recent":[]})");
}

TEST(WidgetStatusTest, FractionalDatesAreWrittenInTheirShortestRoundTripForm) {
    WidgetStatus status{.isOn = true, .since = at(794136600.25), .recent = {at(0.1), at(-12.5)}};
    EXPECT_EQ(
        status.json(),
        R"({"isOn":true,"lockdown":false,"since":794136600.25,"leftApp":false,"othersCount":0,"recent":[0.1,-12.5]})");
    EXPECT_EQ(WidgetStatus::fromJSON(status.json()), status);
}

TEST(WidgetStatusTest, ReadingTable) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<WidgetStatus> read;
    };
    const Case cases[] = {
        {"only isOn", R"({"isOn":true})", WidgetStatus{.isOn = true}},
        {"nulls read as missing", R"({"isOn":null,"since":null,"recent":null,"othersCount":null})", WidgetStatus{}},
        {"other keys ignored, true flags kept", R"({"lockdown":true,"leftApp":true,"extra":[1,2],"othersCount":3})",
         WidgetStatus{.lockdown = true, .leftApp = true, .othersCount = 3}},
        {"keys in any order", R"({"recent":[5,4],"since":7.5,"isOn":true})",
         WidgetStatus{.isOn = true, .since = at(7.5), .recent = {at(5), at(4)}}},
        {"isOn holding a string", R"({"isOn":"yes"})", std::nullopt},
        {"since as ISO text", R"({"isOn":true,"since":"2026-03-02T09:30:00Z"})", std::nullopt},
        {"a recent element that is not a number", R"({"recent":[1,"2"]})", std::nullopt},
        {"a fractional count", R"({"othersCount":1.5})", std::nullopt},
        {"not an object", R"([true])", std::nullopt},
        {"not JSON", "isOn", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WidgetStatus::fromJSON(c.text), c.read) << c.name;
}

TEST(WidgetStatusTest, LoadsTheEmptyStatusFromAMissingOrUnreadableRecordAndSavesIntoTheAppGroupSuite) {
    testsupport::ScopedUserFolders folders;
    auto suite = platform::Defaults::suite(platform::Defaults::appGroupSuiteName);
    EXPECT_EQ(WidgetStatus::load(), WidgetStatus{});
    (void)suite->setData(WidgetStatus::key, platform::dataFrom(R"({"isOn":"on"})"));
    EXPECT_EQ(WidgetStatus::load(), WidgetStatus{});
    WidgetStatus on{.isOn = true, .since = at(10), .othersCount = 1, .recent = {at(9)}};
    ASSERT_TRUE(on.save());
    EXPECT_EQ(WidgetStatus::load(), on);
    EXPECT_EQ(platform::stringFrom(*suite->dataForKey(WidgetStatus::key)), on.json());
    EXPECT_EQ(WidgetStatus::load(nullptr), WidgetStatus{});
}

TEST(WidgetStatusTest, UnconfirmedUnlocksWords) {
    EXPECT_EQ(vestagon::unconfirmedUnlocksWords(1), "1 unconfirmed unlock");
    EXPECT_EQ(vestagon::unconfirmedUnlocksWords(2), "2 unconfirmed unlocks");
    EXPECT_EQ(vestagon::unconfirmedUnlocksWords(0), "0 unconfirmed unlocks");
    EXPECT_EQ(vestagon::unconfirmedUnlocksWords(-3), "-3 unconfirmed unlocks");
    EXPECT_EQ(vestagon::unconfirmedUnlocksWords(12345), "12345 unconfirmed unlocks");
}

}  // namespace
