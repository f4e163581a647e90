// Check-in bodies byte for byte, the text cleaner, sequence numbers and the channel plan.
#include <gtest/gtest.h>

#include "Kestrane/alerts/WatchRequests.h"
#include "platform/foundation/ISO8601.h"

namespace vestagon {
namespace {

using platform::UUID;

const UUID kDevice = *UUID::parse("D0D0D0D0-0000-4000-8000-000000000001");
const UUID kEvent = *UUID::parse("E0E0E0E0-0000-4000-8000-000000000002");
const UUID kReset = *UUID::parse("F0F0F0F0-0000-4000-8000-000000000003");

WatchDevice device() { return {kDevice.lowercased(), "Mac", "Europe/Berlin"}; }
std::string text(const platform::Data& d) { return platform::stringFrom(d); }
std::string D() { return kDevice.lowercased(); }
std::string E() { return kEvent.lowercased(); }

TEST(WatchRequestsTest, BeatBodies) {
    struct Case {
        const char* name;
        BeatFields beat;
        std::string body;
    };
    const Case cases[] = {
        {"on, quit reset",
         {true, false, 7, std::nullopt, AlertWatchReset{"quit", kReset}},
         R"({"device":"Mac","deviceId":")" + D() + R"(","on":true,"platform":"macos","reset":"quit","resetId":")" +
             kReset.lowercased() + R"(","seq":7,"sleeping":false,"timeZone":"Europe/Berlin"})"},
        {"off",
         {false, false, 8, "off", std::nullopt},
         R"({"device":"Mac","deviceId":")" + D() +
             R"(","on":false,"platform":"macos","reason":"off","seq":8,"sleeping":false,"timeZone":"Europe/Berlin"})"},
        {"signed out",
         {false, false, 9, "signed-out", std::nullopt},
         R"({"device":"Mac","deviceId":")" + D() +
             R"(","on":false,"platform":"macos","reason":"signed-out","seq":9,"sleeping":false,"timeZone":"Europe/Berlin"})"},
        {"backstop off",
         {false, false, 10, "backstop-off", std::nullopt},
         R"({"device":"Mac","deviceId":")" + D() +
             R"(","on":false,"platform":"macos","reason":"backstop-off","seq":10,"sleeping":false,"timeZone":"Europe/Berlin"})"},
        {"asleep; a reason with on is not sent",
         {true, true, 11, "ignored", std::nullopt},
         R"({"device":"Mac","deviceId":")" + D() +
             R"(","on":true,"platform":"macos","seq":11,"sleeping":true,"timeZone":"Europe/Berlin"})"},
        {"sleeping only counts while on",
         {false, true, 12, std::nullopt, std::nullopt},
         R"({"device":"Mac","deviceId":")" + D() +
             R"(","on":false,"platform":"macos","seq":12,"sleeping":false,"timeZone":"Europe/Berlin"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(beatBody(device(), c.beat)), c.body) << c.name;
}

TEST(WatchRequestsTest, PendingBodyCleansItsTexts) {
    WatchedUnlock unlock{kEvent,       *platform::parseISO8601("2026-03-05T14:07:09.8Z"), "watched-app", 150,
                         std::nullopt, std::string("  Report\u202E") + "fdp.exe  "};
    EXPECT_EQ(
        text(pendingBody(device(), unlock, true)),
        R"({"at":"2026-03-05T14:07:09Z","device":"Mac","deviceId":")" + D() + R"(","emailAlerts":true,"eventId":")" +
            E() +
            R"(","kind":"watched-app","platform":"macos","targetName":"Reportfdp.exe","timeZone":"Europe/Berlin","wrongPINs":99})");

    // An unknown kind goes as "unlock" and names no target; a place is cleaned and cut to 80.
    unlock.kind = "idle-return";
    unlock.wrongPINs = -3;
    unlock.place = std::string(100, 'p') + "\u202E ";
    EXPECT_EQ(text(pendingBody(device(), unlock, false)),
              R"({"at":"2026-03-05T14:07:09Z","device":"Mac","deviceId":")" + D() +
                  R"(","emailAlerts":false,"eventId":")" + E() + R"(","kind":"unlock","place":")" +
                  std::string(80, 'p') + R"(","platform":"macos","timeZone":"Europe/Berlin","wrongPINs":0})");
}

TEST(WatchRequestsTest, EventBodies) {
    EXPECT_EQ(text(eventBody(AlertWatchRoute::extend, kEvent)), R"({"eventId":")" + E() + R"("})");
    EXPECT_EQ(text(eventBody(AlertWatchRoute::cancel, kEvent)), R"({"eventId":")" + E() + R"("})");
    EXPECT_EQ(text(eventBody(AlertWatchRoute::release, kEvent)), R"({"eventId":")" + E() + R"(","send":false})");
}

TEST(WatchRequestsTest, AStrayByteInTheDeviceNameDoesNotEmptyTheBeat) {
    WatchDevice d = device();
    d.name = "Kim\xff's laptop\x01";
    d.timeZone = "Europe/Berlin\xfe";
    std::string body = text(beatBody(d, {true, false, 1, std::nullopt, std::nullopt}));
    EXPECT_NE(body, "{}");
    EXPECT_NE(body.find("\"device\":\"Kim\xEF\xBF\xBD's laptop\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"timeZone\":\"Europe/Berlin\xEF\xBF\xBD\""), std::string::npos) << body;
}

TEST(WatchRequestsTest, CleanWatchText) {
    struct Case {
        const char* name;
        std::optional<std::string> in;
        std::int64_t limit;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"none", std::nullopt, 60, std::nullopt},
        {"only controls and spaces", std::string("\x01 \t\u200F  "), 60, std::nullopt},
        {"70 characters to 60", std::string(70, 'x'), 60, std::string(60, 'x')},
        {"a cut leaves no trailing space", "abc def", 4, "abc"},
        {"graphemes count as one", "e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301"},
        {"line breaks inside are dropped as controls", "a\nb", 60, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanWatchText(c.in, c.limit), c.out) << c.name;
    EXPECT_EQ(text(beatBody({"d", "\x01 \x02", "UTC"}, {})).find("\"device\":\"Mac\"") != std::string::npos, true);
}

TEST(WatchRequestsTest, SequenceNumbersFollowTheStoredValueAndTheClock) {
    auto clock = *platform::parseISO8601("2026-01-01T00:00:10Z");
    EXPECT_EQ(nextSeqAfter(41, clock), 42);
    EXPECT_EQ(nextSeqAfter(5, clock), 10);
    EXPECT_EQ(nextSeqAfter(0, *platform::parseISO8601("2025-06-01T00:00:00Z")), 1);
    EXPECT_EQ(nextSeqAfter(INT64_MAX, clock), INT64_MAX);
    EXPECT_EQ(nextSeqAfter(-50, platform::Date::distantPast()), 0);
    EXPECT_GT(nextSeqAfter(0, platform::Date::distantFuture()), 0);
}

TEST(WatchRequestsTest, ChannelPlanAndLogNames) {
    using C = AlertWatchChannel;
    AlertWatchOp beat;
    EXPECT_EQ(channelsFor(beat, 1), std::vector{C::immediate});
    EXPECT_EQ(channelsFor(beat, 2), std::vector{C::background});
    beat.copied = true;
    EXPECT_EQ(channelsFor(beat, 3), (std::vector{C::immediate, C::background}));
    AlertWatchOp cancel;
    cancel.route = AlertWatchRoute::cancel;
    EXPECT_EQ(channelsFor(cancel, 1), (std::vector{C::immediate, C::background}));
    AlertWatchOp pending;
    pending.route = AlertWatchRoute::pending;
    EXPECT_EQ(channelsFor(pending, 1), std::vector{C::background});

    struct Case {
        const char* body;
        std::string name;
        std::int64_t seq;
    };
    const Case cases[] = {{R"({"on":true,"sleeping":true,"seq":7})", "asleep", 7},
                          {R"({"on":false,"reason":"quit"})", "quit", 0},
                          {nullptr, "off", 0},
                          {"[1]", "off", 0}};
    for (const auto& c : cases) {
        AlertWatchOp op;
        if (c.body) op.body = platform::dataFrom(c.body);
        auto n = describeOp(op);
        EXPECT_EQ(n.name, c.name) << (c.body ? c.body : "no body");
        EXPECT_EQ(n.seq, c.seq);
    }
    EXPECT_EQ(describeOp(cancel).name, "cancel");
}

}  // namespace
}  // namespace vestagon
