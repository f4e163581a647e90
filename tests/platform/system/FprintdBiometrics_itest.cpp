// The fingerprint daemon's biometric contexts against a fingerprint daemon of python3-dbusmock on a
// private system bus.
#include "platform/system/FprintdBiometrics.h"

#include <gtest/gtest.h>

#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"

namespace platform {
namespace {

class FprintdBiometricsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::system);
        testsupport::ensureLiveRuntime();
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }
    void TearDown() override {
        if (daemon > 0) bus->stopService(daemon);
    }

    /// Starts the daemon with the template's parameters.
    void startDaemon(const std::string& parametersJson) {
        daemon = bus->startMockTemplate(VESTAGON_SOURCE_DIR "/tests/support/dbusmock/fprintd.py", parametersJson);
        ASSERT_TRUE(bus->waitForName("net.reactivated.Fprint"));
    }
    FprintdBiometricContext context(double timeLimit = 30) {
        return FprintdBiometricContext({bus->address(), timeLimit, 3000});
    }
    BiometricReply evaluate(FprintdBiometricContext& c) {
        auto task = spawn([&]() -> Async<BiometricReply> {
            auto evaluation = c.evaluatePolicy(BiometricPolicy::deviceOwnerAuthenticationWithBiometrics,
                                               "Confirm it was you");
            co_return co_await evaluation;
        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return task.isFinished(); }, 10));
        return task.peek().value_or(BiometricReply::failed(BiometricError::invalidContext));
    }
    std::string log() const { return bus->serviceLog(daemon); }

    static inline testsupport::PrivateBus* bus = nullptr;
    pid_t daemon = -1;
};

constexpr auto policy = BiometricPolicy::deviceOwnerAuthenticationWithBiometrics;

}  // namespace

TEST_F(FprintdBiometricsTest, AMatchingFingerPassesAndTheReaderIsReleased) {
    startDaemon(R"({"name": "Synaptics Sensor", "fingers": ["right-index-finger", "left-thumb"]})");
    auto c = context();
    std::optional<BiometricError> why;
    EXPECT_TRUE(c.canEvaluatePolicy(policy, &why));
    EXPECT_EQ(why, std::nullopt);
    EXPECT_EQ(c.biometryType(), BiometryType::fingerprint);
    Data enrolled = FprintdBiometricContext::enrolmentState("Synaptics Sensor", {"left-thumb", "right-index-finger"});
    EXPECT_EQ(c.evaluatedPolicyDomainState(), enrolled);

    auto fresh = context();
    EXPECT_EQ(evaluate(fresh), BiometricReply::passed());
    EXPECT_EQ(fresh.evaluatedPolicyDomainState(), enrolled);
    std::string calls = log();
    for (const char* call : {"Claim \"\"", "VerifyStart \"any\"", "VerifyStop", "Release"})
        EXPECT_NE(calls.find(call), std::string::npos) << call << " missing from\n" << calls;
    EXPECT_LT(calls.find("VerifyStop"), calls.find("Release"));
}

TEST_F(FprintdBiometricsTest, AFingerThatDoesNotMatchFailsAndTheReaderIsReleased) {
    startDaemon(R"({"fingers": ["right-index-finger"], "result": "verify-no-match"})");
    auto c = context();
    EXPECT_EQ(evaluate(c), BiometricReply::failed(BiometricError::authenticationFailed));
    EXPECT_NE(log().find("Release"), std::string::npos);
    // Released: the next check can claim the reader again.
    EXPECT_EQ(evaluate(c), BiometricReply::failed(BiometricError::authenticationFailed));
}

TEST_F(FprintdBiometricsTest, NoFingerWithinTheTimeLimitCountsAsCancelled) {
    startDaemon(R"({"fingers": ["right-index-finger"], "result": "none"})");
    auto c = context(1);
    EXPECT_EQ(evaluate(c), BiometricReply::failed(BiometricError::appCancel));
    EXPECT_NE(log().find("VerifyStop"), std::string::npos);
    EXPECT_NE(log().find("Release"), std::string::npos);
}

TEST_F(FprintdBiometricsTest, WithoutAReaderOrFingersBiometryIsNotAvailable) {
    startDaemon(R"({"device": false})");
    auto none = context();
    std::optional<BiometricError> why;
    EXPECT_FALSE(none.canEvaluatePolicy(policy, &why));
    EXPECT_EQ(why, BiometricError::biometryNotAvailable);
    EXPECT_EQ(none.biometryType(), BiometryType::none);
    EXPECT_EQ(evaluate(none), BiometricReply::failed(BiometricError::biometryNotAvailable));
    EXPECT_EQ(log().find("Claim"), std::string::npos);
    bus->stopService(daemon);

    startDaemon(R"({"fingers": []})");
    auto empty = context();
    EXPECT_FALSE(empty.canEvaluatePolicy(policy, &why));
    EXPECT_EQ(why, BiometricError::biometryNotEnrolled);
    EXPECT_EQ(empty.biometryType(), BiometryType::fingerprint);
    EXPECT_EQ(empty.evaluatedPolicyDomainState(), std::nullopt);
    bus->stopService(daemon);
    daemon = -1;

    // No daemon at all.
    auto nobody = context();
    EXPECT_FALSE(nobody.canEvaluatePolicy(policy, &why));
    EXPECT_EQ(why, BiometricError::biometryNotAvailable);
}

TEST(FprintdEnrolmentStateTest, FollowsTheReaderAndTheSetOfFingersButNotTheirOrder) {
    Data one = FprintdBiometricContext::enrolmentState("Reader", {"left-thumb", "right-index-finger"});
    EXPECT_EQ(one.size(), 32u);
    EXPECT_EQ(one, FprintdBiometricContext::enrolmentState("Reader", {"right-index-finger", "left-thumb"}));
    EXPECT_NE(one, FprintdBiometricContext::enrolmentState("Reader", {"left-thumb"}));
    EXPECT_NE(one, FprintdBiometricContext::enrolmentState("Other reader", {"left-thumb", "right-index-finger"}));
    EXPECT_NE(FprintdBiometricContext::enrolmentState("Reader", {"a", "b"}),
              FprintdBiometricContext::enrolmentState("Reader", {"ab"}));
}

}  // namespace platform
