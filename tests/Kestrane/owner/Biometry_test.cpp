#include "Kestrane/owner/Biometry.h"

#include "tests/Kestrane/owner/OwnerTest.h"
#include "tests/support/FakeBiometrics.h"

using namespace vestagon;
using namespace ownertest;
using platform::BiometricError;
using platform::BiometricReply;

namespace {

class BiometryTest : public OwnerTest {
protected:
    testsupport::FakeBiometrics touch;

    bool verify() {
        return runTask([]() { return verifyFingerprint("Confirm it was you"); }).value_or(false);
    }
    FingerprintEnrolment enrol() {
        return runTask([]() { return enrolFingerprint("Set up the fingerprint reader"); })
            .value_or(FingerprintEnrolment::notPassed);
    }
    std::optional<platform::Data> record() {
        return fake.bytes(Fake::dataProtection, "vestagon.biometry", "enrolment");
    }
};

}  // namespace

TEST_F(BiometryTest, WithoutARecordNoPromptIsShownAndNothingCounts) {
    EXPECT_FALSE(hasBiometryRecord());
    EXPECT_FALSE(verify());
    EXPECT_TRUE(touch.reasons.empty());
}

TEST_F(BiometryTest, OnlyTheRecordedEnrolmentCountsUntilAProofWithoutItRewritesTheRecord) {
    saveBiometryRecord();
    EXPECT_EQ(record(), touch.enrolled);
    EXPECT_EQ(fake.item(Fake::dataProtection, "vestagon.biometry", "enrolment")->accessible,
              platform::kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);
    EXPECT_TRUE(verify());
    EXPECT_EQ(touch.reasons, std::vector<std::string>{"Confirm it was you"});
    // The prompt never offers the login password.
    EXPECT_EQ(touch.fallbackTitles, std::vector<std::optional<std::string>>{std::string()});

    // Someone enrols another finger: the owner's own finger no longer counts.
    touch.enrolled = platform::dataFrom("enrolled fingers and one more");
    EXPECT_FALSE(verify());
    EXPECT_EQ(touch.reasons.size(), 2u);

    saveBiometryRecord();  // the proof completed with the PIN
    EXPECT_TRUE(verify());
}

TEST_F(BiometryTest, EveryFailedOrImpossibleCheckAnswersFalse) {
    saveBiometryRecord();
    for (auto why :
         {BiometricError::userCancel, BiometricError::authenticationFailed, BiometricError::biometryLockout}) {
        touch.replies.push_back(BiometricReply::failed(why));
        EXPECT_FALSE(verify());
    }
    touch.available = false;
    EXPECT_FALSE(verify());
    EXPECT_EQ(touch.reasons.size(), 3u) << "no prompt when biometrics can't be evaluated";
}

TEST_F(BiometryTest, ARecordOnlyInTheLegacyKeychainIsMovedByTheFirstRead) {
    fake.put(Fake::legacy, "vestagon.biometry", "enrolment", touch.enrolled.value());
    EXPECT_TRUE(hasBiometryRecord());
    EXPECT_EQ(record(), touch.enrolled);
    EXPECT_FALSE(fake.bytes(Fake::legacy, "vestagon.biometry", "enrolment").has_value());
    EXPECT_TRUE(verify());
}

TEST_F(BiometryTest, AnUnreadableRecordCountsAsNoneWithoutALegacyMoveOrPrompt) {
    fake.put(Fake::dataProtection, "vestagon.biometry", "enrolment", touch.enrolled.value());
    fake.put(Fake::legacy, "vestagon.biometry", "enrolment", platform::dataFrom("old"));
    fake.script(Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    fake.script(Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_FALSE(hasBiometryRecord());
    EXPECT_FALSE(verify());
    EXPECT_TRUE(touch.reasons.empty());
    for (const auto& r : fake.records()) EXPECT_EQ(r.store, Fake::dataProtection);
}

TEST_F(BiometryTest, SavingWithoutBiometricsOrAfterAFailedWriteKeepsWhatWasThere) {
    touch.available = false;
    saveBiometryRecord();
    EXPECT_FALSE(record().has_value());

    touch.available = true;
    fake.put(Fake::dataProtection, "vestagon.biometry", "enrolment", platform::dataFrom("before"));
    fake.script(Call::update, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    saveBiometryRecord();
    EXPECT_EQ(record(), platform::dataFrom("before"));
}

TEST_F(BiometryTest, EnrolmentTellsAPassedFingerWhoseRecordCouldNotBeWrittenApart) {
    fake.script(Call::add, Fake::dataProtection, platform::errSecAuthFailed);
    EXPECT_EQ(enrol(), FingerprintEnrolment::notSaved);
    EXPECT_FALSE(hasBiometryRecord());

    EXPECT_EQ(enrol(), FingerprintEnrolment::enrolled);
    EXPECT_EQ(record(), touch.enrolled);
    EXPECT_EQ(touch.fallbackTitles, (std::vector<std::optional<std::string>>(2, std::string())));

    touch.replies.push_back(BiometricReply::failed(BiometricError::userCancel));
    EXPECT_EQ(enrol(), FingerprintEnrolment::notPassed);
    touch.available = false;
    EXPECT_EQ(enrol(), FingerprintEnrolment::notPassed);
    EXPECT_EQ(touch.reasons.size(), 3u);
}

TEST_F(BiometryTest, TheSensorIsTheFingerprintReaderWhateverTypeIsReported) {
    struct Case {
        platform::BiometryType type;
        bool available;
        const char* name;
    };
    for (auto c : {Case{platform::BiometryType::opticID, true, "the fingerprint reader"},
                   Case{platform::BiometryType::fingerprint, true, "the fingerprint reader"},
                   Case{platform::BiometryType::none, false, "the fingerprint reader"}}) {
        touch.type = c.type;
        touch.available = c.available;
        EXPECT_EQ(biometryName(), c.name);
    }
}
