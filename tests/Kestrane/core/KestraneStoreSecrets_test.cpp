// The store's picture of the PIN and secret-answer items.
#include <gtest/gtest.h>

#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using P = KeychainPresence;

class StoreSecretsTest : public testsupport::StoreTestBed {};

TEST_F(StoreSecretsTest, StatesFollowPresenceAndRememberedStatus) {
    struct Case {
        P pin, answer;
        std::optional<platform::OSStatus> pinStatus, answerStatus;
        bool pinIsSet, hasAnswer, pinUnreadable, answerUnreadable;
        int unreadable;
    };
    const Case cases[] = {
        {P::absent, P::absent, {}, {}, false, false, false, false, 2},
        {P::present, P::present, {}, {}, true, true, false, false, 2},
        {P::unknown, P::present, {}, {}, true, true, false, false, 0},
        {P::unknown, P::present, -25308, {}, true, true, true, false, 0},
        {P::present, P::unknown, {}, -128, true, true, false, true, 1},
        {P::unknown, P::unknown, -25293, -25293, true, true, true, true, 2},
    };
    launchStore();
    for (const auto& c : cases) {
        items["guard.pin"] = c.pin;
        items["guard.answer"] = c.answer;
        statuses.clear();
        if (c.pinStatus) statuses["guard.pin"] = *c.pinStatus;
        if (c.answerStatus) statuses["guard.answer"] = *c.answerStatus;
        store->refreshSecretStates();
        EXPECT_EQ(store->pinState.get(), c.pin);
        EXPECT_EQ(store->secretAnswerState.get(), c.answer);
        EXPECT_EQ(store->pinIsSet.get(), c.pinIsSet);
        EXPECT_EQ(store->hasSecretAnswer.get(), c.hasAnswer);
        EXPECT_EQ(store->pinUnreadable.get(), c.pinUnreadable);
        EXPECT_EQ(store->answerUnreadable.get(), c.answerUnreadable);
        EXPECT_EQ(store->unreadableSecrets(), c.unreadable);
        EXPECT_EQ(store->secretsUnreadable(), c.pin == P::unknown || c.answer == P::unknown);
    }
}

TEST_F(StoreSecretsTest, RefusedAccessAndReplacementTakeDifferentStatuses) {
    launchStore();
    auth->biometry = true;
    auth->biometryRecord = true;
    items["guard.pin"] = P::unknown;
    struct Case {
        platform::OSStatus status;
        bool keychainUnreadable, replaces;
    };
    for (const Case& c : {Case{-25308, true, false}, Case{-25299, false, true}, Case{-128, true, true}}) {
        statuses["guard.pin"] = c.status;
        store->refreshSecretStates();
        testsupport::writable(store->replacingUnreadablePIN) = false;
        store->checkPINReplacement();
        EXPECT_EQ(store->keychainUnreadable(), c.keychainUnreadable) << c.status;
        EXPECT_EQ(store->replacingUnreadablePIN.get(), c.replaces) << c.status;
    }
    auth->biometryRecord = false;
    testsupport::writable(store->replacingUnreadablePIN) = false;
    store->checkPINReplacement();
    EXPECT_FALSE(store->replacingUnreadablePIN.get()) << "no the fingerprint reader to prove the owner";
}

TEST_F(StoreSecretsTest, ARefreshThatFindsNothingNewPublishesNothing) {
    launchStore();
    int changes = 0;
    auto sub = store->objectWillChange.publisher().sink([&](platform::Unit) { ++changes; });
    store->refreshSecretStates();
    EXPECT_EQ(changes, 0);
    items["guard.answer"] = P::absent;
    store->refreshSecretStates();
    EXPECT_EQ(changes, 2) << "the answer's state and hasSecretAnswer";
}

TEST_F(StoreSecretsTest, ReadingAgainLeavesASentenceWhenStillUnreadable) {
    launchStore();
    items["guard.pin"] = P::unknown;
    runTask([this]() -> platform::Async<void> { co_await store->readSecretsAgain(); });
    EXPECT_EQ(auth->moves, 1);
    EXPECT_EQ(store->stillCantRead.get(), "Still can't read it.");
    statuses["guard.pin"] = -25308;
    runTask([this]() -> platform::Async<void> { co_await store->readSecretsAgain(); });
    EXPECT_EQ(store->stillCantRead.get(), "Still can't read it (code -25308).");
    items["guard.pin"] = P::present;
    store->refreshSecretStates();
    EXPECT_EQ(store->stillCantRead.get(), std::nullopt);
}

TEST_F(StoreSecretsTest, OnboardingStartsOnlyWhileOff) {
    items["guard.pin"] = P::absent;
    launchStore();
    testsupport::writable(store->armed) = true;
    store->startOnboardingIfNeeded();
    EXPECT_FALSE(store->onboardingUnderWay.get());
    testsupport::writable(store->armed) = false;
    store->startOnboardingIfNeeded();
    EXPECT_TRUE(store->onboardingUnderWay.get());
    store->endOnboarding();
    EXPECT_FALSE(store->onboardingUnderWay.get());
}

}  // namespace
}  // namespace vestagon
