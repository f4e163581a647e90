// Edits of the kept unlocks: "That was me", removing one, deleting all; and the shared store's builder.
#include <gtest/gtest.h>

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
