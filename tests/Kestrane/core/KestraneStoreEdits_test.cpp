// Edits of the kept unlocks: "That was me", removing one, deleting all; and the shared store's builder.
#include <gtest/gtest.h>

#include "tests/Kestrane/core/CoreFixtures.h"
#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using platform::UUID;

class StoreEditsTest : public testsupport::StoreTestBed {};

TEST_F(StoreEditsTest, ThatWasMe) {
    armedStore();
    UUID reported = unlockInHand();
    store->endCurrentUnlock();  // reported, alert queued
    testsupport::writable(store->events).modify([](std::vector<UnlockEvent>& l) {
        l[0].vault = UnlockEvent::VaultState::queued;
    });
    rt.advance(5);
    UUID inHand = unlockInHand();
    EXPECT_FALSE(store->markWasMe(inHand)) << "unreported: only after the history proof";
    EXPECT_EQ(store->events.get().size(), 2u);

    vaultClient->deleted.clear();
    EXPECT_FALSE(store->markWasMe(reported));
    EXPECT_EQ(store->event(reported), nullptr);
    EXPECT_FALSE(photoExists(reported.uuidString() + "-0.jpg"));
    EXPECT_EQ(vaultClient->deleted, std::vector<UUID>{reported});
    EXPECT_EQ(alertWatch->count("cancel " + reported.uuidString()), 0u) << "the service was told already";

    testsupport::writable(store->historyUnlocked) = true;
    EXPECT_TRUE(store->markWasMe(inHand));
    EXPECT_FALSE(store->unlockInHand());
    EXPECT_TRUE(inFlight().ownerProvedAt());
    EXPECT_EQ(alertWatch->count("cancel " + inHand.uuidString()), 1u);
    ASSERT_FALSE(unlockLog->entries.empty());
    EXPECT_EQ(unlockLog->entries.back().outcome, UnlockLogEntry::Outcome::confirmed);
    EXPECT_TRUE(store->events.get().empty());
    EXPECT_TRUE(stateFile()["events"].empty());
}

TEST_F(StoreEditsTest, DeleteAllSparesTheFilesOfACaptureUnderWay) {
    armedStore();
    UUID kept = unlockInHand();
    std::filesystem::create_directories(dir / "photos");
    ASSERT_TRUE(platform::writeFileAtomically(dir / "photos" / "stray.jpg", std::string_view("x")));
    ASSERT_TRUE(platform::writeFileAtomically(dir / "state.partial-20260101-000000.json", std::string_view("{}")));
    testsupport::writable(store->stateNotice) = std::string(
        "Some unlocks in History couldn't be read. A copy is kept on this computer.");
    rt.advance(5);
    scriptBurst({0.6}, 2.0);
    monitor->unlock();
    UUID capturing = *store->unlockInHand();
    rt.advance(1.0);
    // A photo of the burst on disk but not yet named in the unlock.
    std::string unnamed = capturing.uuidString() + "-1.jpg";
    ASSERT_TRUE(platform::writeFileAtomically(dir / "photos" / unnamed, testsupport::greyJpeg(0.6)));
    store->deleteAllUnlocks();
    EXPECT_TRUE(store->events.get().empty());
    EXPECT_FALSE(photoExists(kept.uuidString() + "-0.jpg"));
    EXPECT_FALSE(photoExists("stray.jpg"));
    EXPECT_FALSE(photoExists(capturing.uuidString() + "-0.jpg")) << "named: removed with its unlock";
    EXPECT_TRUE(photoExists(unnamed)) << "spared while its capture runs";
    EXPECT_FALSE(std::filesystem::exists(dir / "state.partial-20260101-000000.json"));
    EXPECT_EQ(store->stateNotice.get(), std::nullopt);
    EXPECT_EQ(store->photoURL(kept.uuidString() + "-0.jpg"), std::nullopt);
    EXPECT_TRUE(store->photoURL(unnamed));
    EXPECT_EQ(store->photoURL("../state.json"), std::nullopt);
}

TEST_F(StoreEditsTest, RemovingAnUnlockListedTwiceRemovesTheFilesOfBothRecords) {
    // state.json lists one id twice, each record with files of its own, beside another unlock.
    const std::string twice = coretest::kUnlockID.uuidString(), other = "5B1D2C3E-0A4F-4E55-9A66-7B8C9D0E1F20";
    ASSERT_TRUE(platform::writeFileAtomically(dir / "state.json", coretest::fixture("state-one-id-twice.json")));
    std::filesystem::create_directories(dir / "photos");
    for (const auto& name : {twice + "-0.jpg", twice + "-1.jpg", twice + "-video.mp4", other + "-0.jpg"})
        ASSERT_TRUE(platform::writeFileAtomically(dir / "photos" / name, testsupport::greyJpeg(0.5)));
    launchStore();
    ASSERT_EQ(store->events.get().size(), 3u);

    store->removeUnlock(coretest::kUnlockID);
    for (const auto& name : {twice + "-0.jpg", twice + "-1.jpg", twice + "-video.mp4"})
        EXPECT_FALSE(photoExists(name)) << name;
    EXPECT_TRUE(photoExists(other + "-0.jpg"));
    ASSERT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(store->events.get()[0].id.uuidString(), other);
}

TEST_F(StoreEditsTest, TheSharedStoreIsTheOneSetUntilItIsTakenBack) {
    auto made = KestraneStore::make(storeParts());
    made->launch();
    KestraneStore::instance.set(made);
    KestraneStore& first = KestraneStore::shared();
    EXPECT_EQ(&first, made.get());
    EXPECT_EQ(&KestraneStore::shared(), &first);
    testsupport::KestraneStoreProbe{KestraneStore::shared()}.observers().clear();
    EXPECT_EQ(KestraneStore::instance.set(nullptr), made);
}

}  // namespace
}  // namespace vestagon
