// The deletion road: pending deletes kept until a final answer, the one flush at a time, the cancelling of
// an unlock's travelling uploads, and the re-arm after an upload of a withdrawn unlock is saved.
#include <fstream>

#include "Kestrane/vault/UploadDescription.h"
#include "platform/foundation/Files.h"
#include "tests/Kestrane/vault/WebVaultTestBed.h"

namespace vestagon {

namespace {

class WebVaultDeletesTest : public WebVaultTestBed {
protected:
    platform::UUID event = platform::UUID::random();
    std::string key = event.lowercased();

    std::vector<std::string> deleteBodies() const {
        std::vector<std::string> out;
        for (const auto& s : sentTo("/api/vault/device-delete")) out.emplace_back(s.body.begin(), s.body.end());
        return out;
    }
    std::optional<platform::DefaultsValue::Dictionary> stored(const char* name) const {
        return defaults->dictionaryForKey(name);
    }
};

}  // namespace

TEST_F(WebVaultDeletesTest, EachStatusKeepsOrDropsTheEntry) {
    struct Case {
        std::optional<int> status;
        bool stays;
        bool confirmed;
    };
    const Case cases[] = {
        {200, false, true},  {400, false, false}, {401, true, false},
        {403, false, false}, {500, true, false},  {std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        defaults->removeObjectForKey("vault.pendingDeletes");
        defaults->removeObjectForKey("vault.deleted");
        net->clearAnswers();
        if (c.status)
            net->answer("/api/vault/device-delete", {.status = *c.status});
        else
            net->answer("/api/vault/device-delete", {.error = platform::URLError::timedOut});
        start();
        vault->deleteEvent(event);
        rt.runUntilIdle();
        EXPECT_EQ(vault->pendingDeletes().count(key) == 1, c.stays) << c.status.value_or(0);
        EXPECT_EQ(vault->deleted().count(key) == 1, c.confirmed) << c.status.value_or(0);
        EXPECT_EQ(stored("vault.pendingDeletes")->count(key) == 1, c.stays) << c.status.value_or(0);
        EXPECT_EQ(stored("vault.deleted")->count(key) == 1, c.confirmed) << c.status.value_or(0);
    }
    auto sent = sentTo("/api/vault/device-delete").back();
    EXPECT_EQ(sent.request.httpMethod, "POST");
    EXPECT_EQ(sent.request.value("Authorization"), "Bearer tok-1");
    EXPECT_EQ(sent.request.value("Content-Type"), "application/json");
    EXPECT_EQ(std::string(sent.body.begin(), sent.body.end()), "{\"eventId\":\"" + key + "\"}");
}

TEST_F(WebVaultDeletesTest, ADeleteAskedAgainWhileItsRequestTravelsIsSentAgainByTheSameFlush) {
    start();
    net->answer("/api/vault/device-delete", {.status = 200, .hold = true});
    vault->deleteEvent(event);
    rt.runUntilIdle();
    ASSERT_EQ(net->heldCount(), 1u);
    rt.advance(5);
    vault->deleteEvent(event);  // a second flush returns at once: the first is running
    rt.runUntilIdle();
    net->release();
    rt.runUntilIdle();
    // The 200 came for the older date: confirmed, but the entry stays and goes out again.
    EXPECT_EQ(vault->deleted().count(key), 1u);
    EXPECT_EQ(vault->pendingDeletes().count(key), 1u);
    ASSERT_EQ(net->heldCount(), 1u);
    net->release();
    rt.runUntilIdle();
    EXPECT_EQ(deleteBodies().size(), 2u);
    EXPECT_TRUE(vault->pendingDeletes().empty());
    EXPECT_TRUE(stored("vault.pendingDeletes")->empty());
}

TEST_F(WebVaultDeletesTest, EachAnswerIsSavedAtOnceAndAFailedOneIsTriedOncePerFlush) {
    start();
    auto other = platform::UUID::random();
    net->answer("/api/vault/device-delete", {.status = 500});
    vault->deleteEvent(other);
    rt.runUntilIdle();
    net->clearAnswers();
    net->answer("/api/vault/device-delete", {.status = 200, .hold = true}, 1);
    net->answer("/api/vault/device-delete", {.status = 500, .hold = true});
    vault->deleteEvent(event);
    rt.runUntilIdle();
    ASSERT_EQ(net->heldCount(), 1u);
    net->release();
    rt.runUntilIdle();
    // The first answer is in the defaults while the second request still travels.
    ASSERT_EQ(net->heldCount(), 1u);
    EXPECT_EQ(stored("vault.pendingDeletes")->size(), 1u);
    EXPECT_EQ(stored("vault.deleted")->size(), 1u);
    net->release();
    rt.runUntilIdle();
    // Both entries were tried once by this flush; the one answered 500 waits for the next occasion.
    EXPECT_EQ(deleteBodies().size(), 3u);
    EXPECT_EQ(net->heldCount(), 0u);
    EXPECT_EQ(vault->pendingDeletes().size(), 1u);
}

TEST_F(WebVaultDeletesTest, SignedOutTheDeletesWaitAcrossARelaunchAndGoAtTheNextOccasion) {
    account->signOut();
    start();
    vault->deleteEvent(event);
    rt.runUntilIdle();
    EXPECT_TRUE(deleteBodies().empty());
    account->signIn("tok-3", email);
    start();
    storeKeys(keysAnswer(true));
    runTask([this]() -> platform::Async<void> {
        auto due = vault->refreshKeysIfDue();
        co_await due;
    });
    EXPECT_EQ(deleteBodies().size(), 1u);
    EXPECT_TRUE(vault->pendingDeletes().empty());
}

TEST_F(WebVaultDeletesTest, OnlyThisUnlocksUploadsAreCancelled) {
    storeKeys(keysAnswer(true));
    start();
    auto other = platform::UUID::random();
    net->answer("/api/vault/upload", {.status = 200, .hold = true});
    for (const auto& id : {event, other}) {
        auto file = blobs / UploadDescription::newBlobName();
        std::ofstream(file) << "blob";
        auto task = vault->session()->uploadTask(
            platform::URLRequest(*platform::URL::parse("https://vault.test/api/vault/upload")), file);
        task->setTaskDescription(UploadDescription::write({id, 0}, file));
        task->resume();
    }
    rt.runUntilIdle();
    vault->deleteEvent(event);
    rt.runUntilIdle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::make_pair(WebVaultPhotoKey{event, 0}, WebVaultResult::retryLater));
    EXPECT_EQ(run(vault->uploadsUnderWay()), (std::set<WebVaultPhotoKey>{{other, 0}}));
}

TEST_F(WebVaultDeletesTest, ASavedUploadOfAWithdrawnUnlockReArmsItsDeleteForADay) {
    storeKeys(keysAnswer(true));
    start();
    vault->deleteEvent(event);
    rt.runUntilIdle();
    ASSERT_EQ(vault->deleted().count(key), 1u);

    auto upload = [&] {
        WebVaultUpload u;
        u.eventID = event;
        u.photoID = platform::UUID::random();
        u.clipFile = dir / "clip.mp4";
        EXPECT_TRUE(platform::writeFileAtomically(u.clipFile, platform::Data(100, 1)).ok());
        u.meta.mime = "video/mp4";
        auto task = vault->upload({u});
        runTask([task]() -> platform::Async<void> { co_await task.value(); });
        rt.runUntilIdle();
    };
    upload();
    EXPECT_EQ(deleteBodies().size(), 2u);  // re-armed and flushed
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back().second, WebVaultResult::saved);

    rt.advance(86'401);
    start();  // the confirmation is more than a day old now
    EXPECT_TRUE(vault->deleted().empty());
    upload();
    EXPECT_EQ(deleteBodies().size(), 2u);
}

}  // namespace vestagon
