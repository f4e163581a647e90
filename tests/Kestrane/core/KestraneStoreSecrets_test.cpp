// The store's picture of the PIN and secret-answer items.
#include <gtest/gtest.h>

#include <map>
#include <string>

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

TEST_F(StoreSecretsTest, AKeychainReadOffTheMainActorLeavesTheItemsUnknownUntilItAnswersAndNoOlderAnswerWins) {
    // How long each item's read takes on the virtual clock; each answers what was there when it began.
    std::map<std::string, double> takes{{"guard.pin", 10.0}, {"guard.answer", 0.0}};
    auto parts = storeParts();
    parts.secretItems.offMainActor = [this, &takes](std::string_view service) -> platform::Async<P> {
        const std::string name(service);
        const P found = items[name];
        co_await platform::sleepFor(takes[name]);
        co_return found;
    };
    items["guard.pin"] = P::present;
    items["guard.answer"] = P::present;
    store = Store::make(parts);
    store->launch();
    // The launch goes on without the keychain; until it answers, the items are there but not readable.
    EXPECT_EQ(store->pinState.get(), P::unknown);
    EXPECT_TRUE(store->pinIsSet.get());
    rt.advance(1.0);
    EXPECT_EQ(store->pinState.get(), P::unknown);

    // The PIN goes meanwhile, and a quicker reading says so before the first answers.
    items["guard.pin"] = P::absent;
    takes["guard.pin"] = 1.0;
    auto reading = platform::spawn([s = store]() -> platform::Async<void> {
        auto read = s->readSecretStates();
        co_await read;
    });
    rt.advance(2.0);
    EXPECT_TRUE(reading.isFinished());
    EXPECT_EQ(store->pinState.get(), P::absent);
    EXPECT_EQ(store->secretAnswerState.get(), P::present);
    rt.advance(10.0);
    EXPECT_EQ(store->pinState.get(), P::absent) << "the first reading answered last, with what was there before";
}

}  // namespace
}  // namespace vestagon
