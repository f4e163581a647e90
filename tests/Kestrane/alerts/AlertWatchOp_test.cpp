// The check-in watch's stored records: their JSON form, what fails to read, and equality.
#include <gtest/gtest.h>

#include "Kestrane/alerts/AlertWatchOutbox.h"

namespace vestagon {
namespace {

using platform::Json;
using platform::UUID;

const UUID kOp = *UUID::parse("11111111-2222-4333-8444-555555555555");
const UUID kEvent = *UUID::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");

TEST(AlertWatchOpTest, AnOpWithOnlyItsRequiredFieldsHasSixKeys) {
    AlertWatchOp op;
    op.id = kOp;
    op.route = AlertWatchRoute::beat;
    op.createdAt = platform::Date{100};
    EXPECT_EQ(platform::dump(op.toJson()),
              R"({"id":"11111111-2222-4333-8444-555555555555","route":"beat","createdAt":100,"attempts":0,)"
              R"("abandoned":false,"cancelAsked":false})");
    EXPECT_EQ(AlertWatchOp::fromJson(op.toJson()), op);
}

TEST(AlertWatchOpTest, AStoredOutboxReadsBackWithEveryField) {
    // A plain beat waiting for its retry and the photo of an unlock on its way, as an earlier run wrote them.
    auto stored = platform::parseJson(R"({"ops":[
      {"id":"11111111-2222-4333-8444-555555555555","route":"beat","body":"eyJvbiI6dHJ1ZX0=","createdAt":789000000.5,
       "attempts":1,"notBefore":789000004,"abandoned":false,"cancelAsked":false,"copied":true},
      {"id":"22222222-2222-4333-8444-555555555555","route":"pending-photo","eventID":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",
       "file":"watch-22222222-2222-4333-8444-555555555555.jpg","createdAt":0,"attempts":1,"sentAt":789000001,
       "abandoned":false,"cancelAsked":false,"aheadOfItsPending":false,"repeatAfter":null}]})");
    ASSERT_TRUE(stored);
    auto outbox = AlertWatchOutbox::fromJson(*stored);
    ASSERT_TRUE(outbox);
    ASSERT_EQ(outbox->ops.size(), 2u);
    const auto& beat = outbox->ops[0];
    EXPECT_EQ(beat.id, kOp);
    EXPECT_EQ(platform::stringFrom(*beat.body), R"({"on":true})");
    EXPECT_EQ(beat.createdAt.secondsSince2001, 789000000.5);
    EXPECT_EQ(beat.notBefore, platform::Date{789000004});
    EXPECT_EQ(beat.copied, true);
    EXPECT_FALSE(beat.aheadOfItsPending);
    const auto& photo = outbox->ops[1];
    EXPECT_EQ(photo.route, AlertWatchRoute::pendingPhoto);
    EXPECT_EQ(photo.eventID, kEvent);
    // A stored 0 is the first second of 2001, not of 1970.
    EXPECT_EQ(photo.createdAt, platform::Date::fromSince1970(978307200));
    EXPECT_EQ(photo.aheadOfItsPending, false);
    EXPECT_FALSE(photo.repeatAfter);
    EXPECT_EQ(AlertWatchOutbox::fromJson(outbox->toJson()), outbox);
}

TEST(AlertWatchOpTest, OneBadOpEmptiesTheWholeOutbox) {
    const std::string good =
        R"({"id":"11111111-2222-4333-8444-555555555555","route":"beat","createdAt":1,"attempts":0,"abandoned":false,"cancelAsked":false})";
    struct Case {
        const char* name;
        std::string second;
    };
    const Case cases[] = {
        {"unknown route",
         R"({"id":"11111111-2222-4333-8444-555555555556","route":"ping","createdAt":1,"attempts":0,"abandoned":false,"cancelAsked":false})"},
        {"missing attempts",
         R"({"id":"11111111-2222-4333-8444-555555555556","route":"beat","createdAt":1,"abandoned":false,"cancelAsked":false})"},
        {"date as text",
         R"({"id":"11111111-2222-4333-8444-555555555556","route":"beat","createdAt":"2026-01-01T00:00:00Z","attempts":0,"abandoned":false,"cancelAsked":false})"},
        {"body not base64",
         R"({"id":"11111111-2222-4333-8444-555555555556","route":"beat","body":"@@","createdAt":1,"attempts":0,"abandoned":false,"cancelAsked":false})"},
        {"id not a uuid",
         R"({"id":"nope","route":"beat","createdAt":1,"attempts":0,"abandoned":false,"cancelAsked":false})"},
        {"required key null",
         R"({"id":"11111111-2222-4333-8444-555555555556","route":"beat","createdAt":1,"attempts":0,"abandoned":null,"cancelAsked":false})"},
    };
    ASSERT_TRUE(AlertWatchOutbox::fromJson(*platform::parseJson(R"({"ops":[)" + good + "]}")));
    for (const auto& c : cases)
        EXPECT_FALSE(AlertWatchOutbox::fromJson(*platform::parseJson(R"({"ops":[)" + good + "," + c.second + "]}")))
            << c.name;
    EXPECT_FALSE(AlertWatchOutbox::fromJson(*platform::parseJson(R"({"list":[]})")));
}

TEST(AlertWatchOpTest, OptionalFlagsTellFalseFromMissing) {
    AlertWatchOp a;
    a.createdAt = platform::Date{1};
    AlertWatchOp b = a;
    b.aheadOfItsPending = false;
    EXPECT_NE(a, b);
    b.copied = false;
    auto read = AlertWatchOp::fromJson(b.toJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->copied, false);
    EXPECT_EQ(AlertWatchOp::fromJson(a.toJson())->copied, std::nullopt);
}

TEST(AlertWatchOpTest, WatchedUnlocksReadKeysInEitherCaseAndSkipKeysThatAreNoUUID) {
    auto stored = platform::parseJson(R"({
      "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee":{"at":5,"photo":true,"photoQueued":false,"resolved":false},
      "not-an-id":{"at":6,"photo":false,"photoQueued":false,"resolved":true}})");
    auto watched = decodeWatched(*stored);
    ASSERT_TRUE(watched);
    ASSERT_EQ(watched->size(), 1u);
    EXPECT_EQ(watched->at(kEvent), (WatchedRecord{platform::Date{5}, true, false, false}));
    EXPECT_EQ(platform::dump(encodeWatched(*watched)),
              R"({"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE":{"at":5,"photo":true,"photoQueued":false,"resolved":false}})");
    // One record that does not read loses them all.
    EXPECT_FALSE(decodeWatched(*platform::parseJson(R"({"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE":{"at":5}})")));
}

TEST(AlertWatchOpTest, RoutesAndChannelsByTheirRawValues) {
    EXPECT_EQ(alertWatchRoute("pending-photo"), AlertWatchRoute::pendingPhoto);
    EXPECT_FALSE(alertWatchRoute("pendingPhoto"));
    for (auto route : allAlertWatchRoutes) EXPECT_EQ(alertWatchRoute(rawValue(route)), route);
    EXPECT_EQ(alertWatchChannel("background"), AlertWatchChannel::background);
    EXPECT_FALSE(alertWatchChannel("Background"));
    AlertWatchReset reset{"quit", kOp};
    EXPECT_EQ(platform::dump(reset.toJson()), R"({"reason":"quit","id":"11111111-2222-4333-8444-555555555555"})");
    EXPECT_EQ(AlertWatchReset::fromJson(reset.toJson()), reset);
    EXPECT_FALSE(AlertWatchReset::fromJson(*platform::parseJson(R"({"reason":"quit"})")));
}

}  // namespace
}  // namespace vestagon
