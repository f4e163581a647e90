// The check-in watch after a relaunch: uploads that outlived the last run, lost sends, abandoned ops and
// their files, and file names from stored data that are not the outbox's.
#include "tests/Kestrane/alerts/AlertWatchTestBed.h"

#include "platform/foundation/Files.h"

namespace vestagon {
namespace {

using platform::UUID;
using Answer = testsupport::FakeTransferService::Answer;

const UUID kSurvivor = *UUID::parse("E0E0E0E0-0000-4000-8000-000000000001");
const UUID kLost = *UUID::parse("E0E0E0E0-0000-4000-8000-000000000002");
const UUID kGone = *UUID::parse("E0E0E0E0-0000-4000-8000-000000000003");

class AlertWatchRecoveryTest : public AlertWatchTestBed {
protected:
    void SetUp() override { defaults->setBool("watch.seen", true); }
    void storeOutbox(const AlertWatchOutbox& outbox) {
        defaults->setData("watch.outbox", platform::dataFrom(platform::dump(outbox.toJson())));
    }
    AlertWatchOp sentOp(AlertWatchRoute route, UUID event, std::int64_t attempts) {
        AlertWatchOp op;
        op.route = route;
        op.eventID = event;
        op.body = platform::dataFrom("{}");
        op.createdAt = platform::Date::now();
        op.attempts = attempts;
        op.sentAt = platform::Date::now();
        return op;
    }
};

TEST_F(AlertWatchRecoveryTest, ARelaunchKeepsSurvivorsResendsLostOpsAndDropsAbandonedOnes) {
    net->answer("/api/watch/pending", Answer{.hold = true});
    started(true);
    watch->watchUnlock({kSurvivor, platform::Date::now(), "unlock", 0, std::nullopt, std::nullopt});
    rt.runUntilIdle();
    ASSERT_EQ(sentTo("pending").size(), 1u);
    // The program ends with the survivor's upload under way in the background.
    AlertWatchOutbox outbox = probe().outbox();
    watch.reset();
    net->relaunch();

    // What the stored outbox also says: a pending whose upload is gone, and an abandoned photo whose file
    // is still there.
    outbox.ops.push_back(sentOp(AlertWatchRoute::pending, kLost, 1));
    AlertWatchOp photo = sentOp(AlertWatchRoute::pendingPhoto, kGone, 1);
    photo.body.reset();
    photo.file = "watch-" + UUID::random().uuidString() + ".jpg";
    photo.abandoned = true;
    outbox.ops.push_back(photo);
    storeOutbox(outbox);
    ASSERT_TRUE(platform::makeFolder(dir / "outbox"));
    ASSERT_TRUE(platform::writeFileAtomically(dir / "outbox" / *photo.file, std::string_view("jpeg")));

    net->answer("/api/watch/beat", Answer{.hold = true});
    make();
    watch->startWatch(true);
    // The on-beat goes a turn after the start (the first run's on-beat went before it), not before the tray
    // item is up; the recovery must not take it for lost.
    EXPECT_EQ(sentTo("beat").size(), 1u);
    rt.runUntilIdle();
    const auto& ops = probe().outbox().ops;
    auto find = [&](const UUID& event) -> const AlertWatchOp* {
        for (const auto& op : ops)
            if (op.eventID == event) return &op;
        return nullptr;
    };
    ASSERT_TRUE(find(kSurvivor));
    EXPECT_EQ(find(kSurvivor)->attempts, 1);
    EXPECT_TRUE(find(kSurvivor)->sentAt);
    ASSERT_TRUE(find(kLost));
    EXPECT_EQ(find(kLost)->attempts, 2);  // due at once, sent again
    EXPECT_FALSE(find(kGone));
    EXPECT_FALSE(std::filesystem::exists(dir / "outbox" / *photo.file));
    EXPECT_EQ(sentTo("beat").size(), 2u);
    ASSERT_TRUE(probe().outbox().latestBeat());
    EXPECT_EQ(probe().outbox().latestBeat()->attempts, 1);
    EXPECT_EQ(sentTo("pending").size(), 2u);  // the survivor's once, the lost op's again

    // The survivor's upload ends now and reaches the new watch, once.
    net->release();
    rt.runUntilIdle();
    EXPECT_FALSE(find(kSurvivor));
    EXPECT_EQ(logged("answer: pending seq 0 on background, HTTP 200 done"), 2u);
}

TEST_F(AlertWatchRecoveryTest, AFileNameFromStoredDataOutsideTheOutboxIsNeitherSentNorDeleted) {
    ASSERT_TRUE(platform::makeFolder(dir / "outbox"));
    ASSERT_TRUE(platform::writeFileAtomically(dir / "secret.jpg", std::string_view("not ours")));
    AlertWatchOp photo;
    photo.route = AlertWatchRoute::pendingPhoto;
    photo.eventID = kLost;
    photo.file = "../secret.jpg";
    photo.createdAt = platform::Date::now();
    AlertWatchOutbox outbox;
    outbox.ops.push_back(photo);
    storeOutbox(outbox);
    started(true);
    rt.runUntilIdle();
    EXPECT_TRUE(sentTo("pending-photo").empty());
    EXPECT_TRUE(probe().outbox().ops.empty());  // answered 400: rejected
    EXPECT_TRUE(std::filesystem::exists(dir / "secret.jpg"));
    EXPECT_EQ(logged("left alone"), 1u);
    EXPECT_EQ(logged("answer: pending-photo seq 0 on unknown, HTTP 400 refused"), 1u);
}

TEST_F(AlertWatchRecoveryTest, TheTemporaryFolderIsClearedOfOutboxNamesOnly) {
    testsupport::TempDir tmp;
    legacy = tmp.path();
    withIdentifier = false;
    const std::string photo = "watch-" + UUID::random().uuidString() + ".jpg";
    const std::string body = "watch-" + UUID::random().uuidString() + "-3.json";
    for (const auto& name : {photo, body, std::string("watch-notes.txt"), std::string("other.jpg")})
        ASSERT_TRUE(platform::writeFileAtomically(tmp.path() / name, std::string_view("x")));
    AlertWatchOp op;
    op.route = AlertWatchRoute::pendingPhoto;
    op.eventID = kLost;
    op.file = photo;
    op.createdAt = platform::Date::now();
    AlertWatchOutbox outbox;
    outbox.ops.push_back(op);
    storeOutbox(outbox);
    net->answer("/api/watch/pending-photo", Answer{.hold = true});
    started(true);
    // The named photo was copied into the outbox folder, then the temporary folder was cleared.
    EXPECT_TRUE(std::filesystem::exists(dir / "outbox" / photo));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / photo));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / body));
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "watch-notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "other.jpg"));
    EXPECT_EQ(defaults->objectForKey("watch.outboxMoved"), platform::DefaultsValue(true));
    EXPECT_EQ(logged("outbox: moved to Application Support, 1 photos copied"), 1u);
}

}  // namespace
}  // namespace vestagon
