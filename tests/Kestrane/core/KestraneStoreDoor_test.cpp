// The store's door: what screens and the program change goes through its named methods, each keeping its rule.
#include <gtest/gtest.h>

#include "platform/foundation/Logger.h"
#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

class StoreDoorTest : public testsupport::StoreTestBed {};

TEST_F(StoreDoorTest, AnOwnerCheckCountsUntilItsHandleEndsAndOnlyOnce) {
    launchStore();
    platform::AnyCancellable view = store->openOwnerCheck();
    {
        platform::AnyCancellable prompt = store->openOwnerCheck();
        EXPECT_EQ(store->ownerChecksOpen.get(), 2);
    }
    EXPECT_EQ(store->ownerChecksOpen.get(), 1) << "the prompt's handle went";

    platform::AnyCancellable moved = std::move(view);
    view.cancel();
    EXPECT_EQ(store->ownerChecksOpen.get(), 1) << "a moved-from handle closes nothing";
    moved.cancel();
    moved.cancel();
    EXPECT_EQ(store->ownerChecksOpen.get(), 0) << "a second cancel closes nothing";

    // A handle that outlives its store does nothing when it ends.
    platform::AnyCancellable late = store->openOwnerCheck();
    store->finishSaving();
    store.reset();
    late.cancel();
}

TEST_F(StoreDoorTest, ACountChangedBehindTheHandlesIsAFaultAndStaysAtNone) {
    launchStore();
    platform::AnyCancellable check = store->openOwnerCheck();
    testsupport::writable(store->ownerChecksOpen) = 0;
    platform::ScopedLogCapture log;
    check.cancel();
    EXPECT_EQ(store->ownerChecksOpen.get(), 0);
    EXPECT_TRUE(log.contains("owner checks: one closed while none was open"));
}

TEST_F(StoreDoorTest, OnboardingResumesLaterOnlyWhileTheGuardIsOff) {
    struct Case {
        const char* name;
        bool armed;
        bool resumes;
    };
    const Case cases[] = {{"off", false, true}, {"on", true, false}};
    for (const auto& c : cases) {
        c.armed ? armedStore() : launchStore();
        store->resumeOnboardingLater();
        EXPECT_EQ(store->resumesOnboarding.get(), c.resumes) << c.name;
        store->finishSaving();
    }
}

TEST_F(StoreDoorTest, ASavedAnswerEndsTheRequestOnlyOnceTheAnswerIsThere) {
    launchStore();
    testsupport::writable(store->secretAnswerRequested) = true;
    items["guard.answer"] = KeychainPresence::absent;
    store->secretAnswerSaved();
    EXPECT_TRUE(store->secretAnswerRequested.get()) << "no answer read: the request stays";
    items["guard.answer"] = KeychainPresence::present;
    store->secretAnswerSaved();
    EXPECT_TRUE(store->hasSecretAnswer.get());
    EXPECT_FALSE(store->secretAnswerRequested.get());
}

}  // namespace
}  // namespace vestagon
