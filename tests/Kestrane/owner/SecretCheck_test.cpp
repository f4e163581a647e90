#include "Kestrane/owner/SecretCheck.h"

#include <functional>
#include <limits>

#include "Kestrane/owner/SecretAnswer.h"
#include "Kestrane/owner/SecretRecord.h"
#include "tests/Kestrane/owner/OwnerTest.h"

using namespace vestagon;
using namespace ownertest;

namespace {

class SecretCheckTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        // The older record form keeps wrong tries cheap: no key derivation per try.
        fake.put(Fake::dataProtection, "guard.pin", "owner", legacyRecord("135790"));
        fake.put(Fake::dataProtection, "guard.answer", "owner", legacyRecord(normaliseAnswer("Rex the dog")));
    }

    static Data legacyRecord(const std::string& secret) {
        Data salt(16, 0x5a);
        Data record = salt;
        Data digest = legacyDigest(secret, salt);
        record.insert(record.end(), digest.begin(), digest.end());
        return record;
    }

    SecretCheck pin(const std::string& typed) { return checkPIN("guard.pin", typed); }
    std::int64_t failures(const std::string& prefix) { return defaults().integerForKey(prefix + ".failures"); }
    std::optional<std::int64_t> left() { return lockoutRemaining("guard.pin"); }
    void moveWall(double seconds) { rt.setWall(rt.virtualClock().wallSeconds() + seconds); }
};

}  // namespace

TEST_F(SecretCheckTest, WrongTriesLockForLongerAndLonger) {
    const std::optional<std::int64_t> locks[] = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 30,   60,  120,
                                                 240,          480,          960,          1920,         3600, 3600};
    for (std::int64_t n = 1; n <= 13; ++n) {
        auto lock = locks[n - 1];
        EXPECT_EQ(pin("000000"), SecretCheck::wrong()) << n;
        EXPECT_EQ(failures("guard.pin"), n);
        if (!lock) {
            EXPECT_EQ(left(), std::nullopt) << n;
            continue;
        }
        EXPECT_EQ(left(), *lock) << n;
        // During the lock even the right PIN is refused, without a keychain read or a count.
        fake.clearRecords();
        EXPECT_EQ(pin("135790"), SecretCheck::locked(*lock));
        EXPECT_TRUE(fake.records().empty());
        EXPECT_EQ(failures("guard.pin"), n);

        rt.advance(static_cast<double>(*lock) - 0.2);
        EXPECT_EQ(pin("135790"), SecretCheck::locked(1)) << n;
        rt.advance(0.2);
        EXPECT_EQ(left(), 0) << n;  // run out; the count stays, so the next wrong try locks at once
    }

    EXPECT_EQ(pin("135790"), SecretCheck::match());
    for (const char* suffix : {".failures", ".lockedUntil", ".lockedUntilUptime", ".boot"})
        EXPECT_FALSE(defaults().objectForKey(std::string("guard.pin") + suffix)) << suffix;
    EXPECT_EQ(left(), std::nullopt);
}

TEST_F(SecretCheckTest, TheLockFollowsTheClocksThatCantBeSetWithinOneBoot) {
    struct Case {
        const char* what;
        std::function<void()> before;  // before the lock is set
        std::function<void()> after;   // while it runs
        std::int64_t left;
    };
    const double boot = rt.virtualClock().bootTimeSince1970();
    const Case cases[] = {
        {"nothing changed", [] {}, [] {}, 3600},
        {"wall clock an hour forward", [] {}, [&] { moveWall(3600); }, 3600},
        {"wall clock an hour back", [] {}, [&] { moveWall(-3600); }, 7200},
        {"asleep for 1000 s: uptime stood still", [] {}, [&] { rt.sleep(1000); }, 3600},
        {"awake for 1000 s", [] {}, [&] { rt.advance(1000); }, 2600},
        {"restarted: the wall clock alone counts", [] {}, [&] { rt.virtualClock().reboot(boot + 500); }, 3600},
        {"restarted, then the wall clock 3000 s forward", [] {},
         [&] {
             rt.virtualClock().reboot(boot + 900);
             moveWall(3000);
         },
         600},
        {"boot time unreadable: 0 counts as the same boot", [&] { rt.virtualClock().reboot(0); },
         [&] { moveWall(3600); }, 3600},
    };
    for (const auto& c : cases) {
        clearWrongTries("guard.pin");
        c.before();
        defaults().setInteger("guard.pin.failures", 11);
        EXPECT_EQ(pin("000000"), SecretCheck::wrong());
        ASSERT_EQ(left(), 3600) << c.what;
        c.after();
        EXPECT_EQ(left(), c.left) << c.what;
        EXPECT_EQ(pin("135790"), SecretCheck::locked(c.left)) << c.what;
    }
}

TEST_F(SecretCheckTest, PINAndAnswerCountApartAndUnreadableRecordsCountNothing) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(checkAnswer("guard.answer", "Rex the cat"), SecretCheck::wrong());
    EXPECT_EQ(lockoutRemaining("guard.answer"), 30);
    EXPECT_EQ(left(), std::nullopt);
    EXPECT_EQ(pin("135790"), SecretCheck::match());
    rt.advance(30);
    // The answer is compared in its folded form.
    EXPECT_EQ(checkAnswer("guard.answer", "  REX, the Dög! "), SecretCheck::match());
    EXPECT_EQ(failures("guard.answer"), 0);

    fake.script(Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_EQ(pin("000000"), SecretCheck::unreadable());
    EXPECT_EQ(failures("guard.pin"), 0);
}

TEST_F(SecretCheckTest, WithNoRecordStoredNoPINOrAnswerMatchesAndNoneCounts) {
    for (const char* service : {"guard.pin", "guard.answer"})
        ASSERT_TRUE(fake.deleteItems(keychainQuery(service, "owner")) == platform::errSecSuccess);
    for (int i = 0; i < 6; ++i) {
        for (const char* typed : {"135790", "000000"}) EXPECT_EQ(pin(typed), SecretCheck::noRecord()) << typed;
        for (const char* typed : {"Rex the dog", "Rex the cat"})
            EXPECT_EQ(checkAnswer("guard.answer", typed), SecretCheck::noRecord()) << typed;
    }
    EXPECT_EQ(failures("guard.pin"), 0);
    EXPECT_EQ(failures("guard.answer"), 0);
    EXPECT_EQ(left(), std::nullopt) << "no lock without a wrong try";
    // A PIN stored again is checked as before.
    fake.put(Fake::dataProtection, "guard.pin", "owner", legacyRecord("135790"));
    EXPECT_EQ(pin("000000"), SecretCheck::wrong());
    EXPECT_EQ(pin("135790"), SecretCheck::match());
}

TEST_F(SecretCheckTest, EditedLockValuesStillGiveALockOrNone) {
    defaults().setDouble("guard.pin.lockedUntil", 1e300);
    EXPECT_EQ(left(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(pin("135790"), SecretCheck::locked(std::numeric_limits<std::int64_t>::max()));
    defaults().setDouble("guard.pin.lockedUntil", -5);
    EXPECT_EQ(left(), std::nullopt);
    defaults().setInteger("guard.pin.failures", std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(pin("000000"), SecretCheck::wrong());
    EXPECT_EQ(left(), 3600);
}
