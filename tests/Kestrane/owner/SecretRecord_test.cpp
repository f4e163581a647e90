#include "Kestrane/owner/SecretRecord.h"

#include <cstdio>
#include <fstream>

#include "platform/foundation/Json.h"
#include "platform/security/Crypto.h"
#include "tests/Kestrane/owner/OwnerTest.h"

using namespace vestagon;
using namespace ownertest;

namespace {

std::string hex(const Data& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

struct PythonDerivation {
    std::string pbkdf2;  // PBKDF2-HMAC-SHA256, 210,000 rounds, 32 bytes
    std::string sha256;  // SHA-256 of salt and secret
};

/// Python's hashlib, as a second implementation. The secret goes through standard input.
PythonDerivation python(const std::string& secret, const Data& salt, const testsupport::TempDir& dir) {
    auto input = dir / "input.json";
    std::ofstream(input) << platform::Json{{"secret", secret}, {"salt", hex(salt)}}.dump();
    std::string command =
        "/usr/bin/python3 -c 'import hashlib, json, sys\n"
        "d = json.loads(sys.stdin.buffer.read().decode(\"utf-8\"))\n"
        "salt, secret = bytes.fromhex(d[\"salt\"]), d[\"secret\"].encode(\"utf-8\")\n"
        "print(hashlib.pbkdf2_hmac(\"sha256\", secret, salt, 210000, 32).hex())\n"
        "print(hashlib.sha256(salt + secret).hexdigest())' < " +
        input.string();
    PythonDerivation out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char line[128];
    if (fgets(line, sizeof line, pipe)) out.pbkdf2 = std::string(line).substr(0, 64);
    if (fgets(line, sizeof line, pipe)) out.sha256 = std::string(line).substr(0, 64);
    pclose(pipe);
    return out;
}

class SecretRecordTest : public OwnerTest {
protected:
    const Data salt{0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

    Data legacyRecord(const std::string& secret) {
        Data record = salt;
        Data digest = legacyDigest(secret, salt);
        record.insert(record.end(), digest.begin(), digest.end());
        return record;
    }
    void store(const Data& record) { fake.put(Fake::dataProtection, "guard.pin", "owner", record); }
    Data stored() { return fake.bytes(Fake::dataProtection, "guard.pin", "owner").value_or(Data{}); }
    SecretMatch verify(const std::string& candidate) {
        return verifySecret(candidate, "guard.pin", "owner", KeychainCalls::live());
    }
};

}  // namespace

TEST_F(SecretRecordTest, RecordsAreSaltedPBKDF2AsPythonComputesIt) {
    for (std::string secret : {"482916", "zoe tokyo 東京 ß"}) {
        auto record = makeSecretRecord(secret);
        ASSERT_TRUE(record);
        ASSERT_EQ(record->size(), 49u);
        EXPECT_EQ((*record)[0], 0x02);
        Data recordSalt(record->begin() + 1, record->begin() + 17);
        Data key(record->begin() + 17, record->end());
        auto reference = python(secret, recordSalt, config);
        EXPECT_EQ(hex(key), reference.pbkdf2) << secret;
        EXPECT_EQ(hex(legacyDigest(secret, recordSalt)), reference.sha256) << secret;

        EXPECT_TRUE(recordMatches(secret, *record));
        EXPECT_FALSE(recordMatches(secret + " ", *record));
        // A fresh salt every time.
        auto again = makeSecretRecord(secret);
        EXPECT_NE(Data(again->begin() + 1, again->begin() + 17), recordSalt);
    }
    platform::crypto::ScopedRandomFailure noRandom;
    EXPECT_EQ(makeSecretRecord("482916"), std::nullopt);
}

TEST_F(SecretRecordTest, AnOlderRecordThatMatchesIsReplacedByACurrentOne) {
    store(legacyRecord("482916"));
    EXPECT_EQ(verify("000000"), SecretMatch::wrong);
    EXPECT_EQ(stored().size(), 48u);

    EXPECT_EQ(verify("482916"), SecretMatch::match);
    Data upgraded = stored();
    ASSERT_EQ(upgraded.size(), 49u);
    EXPECT_EQ(upgraded[0], 0x02);
    EXPECT_EQ(fake.item(Fake::dataProtection, "guard.pin", "owner")->accessible,
              platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly);
    EXPECT_TRUE(defaults().boolForKey("keychain.verified.guard.pin.owner"));
    // The next check goes through the current form and leaves it as it is.
    EXPECT_EQ(verify("482916"), SecretMatch::match);
    EXPECT_EQ(stored(), upgraded);
    EXPECT_EQ(verify("482917"), SecretMatch::wrong);
}

TEST_F(SecretRecordTest, AnUpgradeThatCannotBeWrittenKeepsTheOldRecordAndStillMatches) {
    store(legacyRecord("482916"));
    fake.script(Call::update, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_EQ(verify("482916"), SecretMatch::match);
    {
        platform::crypto::ScopedRandomFailure noRandom;
        EXPECT_EQ(verify("482916"), SecretMatch::match);
    }
    EXPECT_EQ(stored(), legacyRecord("482916"));
    EXPECT_EQ(logs.messages("keychain"),
              (std::vector<std::string>{"write guard.pin.owner failed: -25308 (interaction not allowed)",
                                        "hash upgrade not written: the old record is kept",
                                        "hash upgrade not written: the old record is kept"}));
}

TEST_F(SecretRecordTest, OnlyTheTwoFormsEverMatch) {
    Data current = *makeSecretRecord("482916");
    Data otherVersion = current;
    otherVersion[0] = 0x03;
    Data longer = current;
    longer.push_back(0);
    Data legacyLonger = legacyRecord("482916");
    legacyLonger.pop_back();
    for (const Data& record : {otherVersion, longer, legacyLonger, Data{}}) {
        EXPECT_FALSE(recordMatches("482916", record)) << record.size();
        store(record);
        EXPECT_EQ(verify("482916"), SecretMatch::wrong);
    }
}

TEST_F(SecretRecordTest, AnUnreadableRecordIsNeitherRightNorWrong) {
    fake.script(Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_EQ(verify("482916"), SecretMatch::unreadable);
    // Nothing stored anywhere: no record, which is not a wrong try.
    EXPECT_EQ(verify("482916"), SecretMatch::noRecord);
    // A legacy copy that the quiet read can't reach without a prompt: unreadable.
    defaults().removeObjectForKey("keychain.verified.guard.pin.owner");
    fake.put(Fake::legacy, "guard.pin", "owner", legacyRecord("482916"));
    fake.script(Call::copy, Fake::legacy, platform::errSecInteractionNotAllowed);
    EXPECT_EQ(verify("482916"), SecretMatch::unreadable);
}
