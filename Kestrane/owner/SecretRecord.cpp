#include "Kestrane/owner/SecretRecord.h"

#include <atomic>

#include "Kestrane/owner/KeychainMove.h"
#include "platform/security/Crypto.h"

namespace vestagon {

namespace crypto = platform::crypto;

namespace {
// Derivations may run on a worker thread while a test's scope object ends on the main one.
std::atomic<unsigned> keyRounds{secretKeyRounds};
}  // namespace

ScopedSecretKeyRounds::ScopedSecretKeyRounds(unsigned rounds) : previous_(keyRounds.exchange(rounds)) {}

ScopedSecretKeyRounds::~ScopedSecretKeyRounds() { keyRounds = previous_; }

std::optional<Data> deriveSecretKey(std::string_view secret, const Data& salt) {
    return crypto::pbkdf2SHA256(crypto::bytesOf(secret), salt, keyRounds.load(), secretKeySize);
}

std::optional<Data> makeSecretRecord(std::string_view secret) {
    auto salt = crypto::randomBytes(secretSaltSize);
    if (!salt) return std::nullopt;
    auto key = deriveSecretKey(secret, *salt);
    if (!key || key->size() != secretKeySize) return std::nullopt;
    Data record;
    record.reserve(secretRecordSize);
    record.push_back(secretRecordVersion);
    record.insert(record.end(), salt->begin(), salt->end());
    record.insert(record.end(), key->begin(), key->end());
    platform::secureWipe(*key);
    return record;
}

Data legacyDigest(std::string_view candidate, const Data& salt) {
    Data input = salt;
    input.insert(input.end(), candidate.begin(), candidate.end());
    Data digest = crypto::sha256(input);
    platform::secureWipe(input);
    return digest;
}

bool recordMatches(std::string_view candidate, const Data& record) {
    if (record.size() == secretRecordSize && record[0] == secretRecordVersion) {
        Data salt(record.begin() + 1, record.begin() + 1 + secretSaltSize);
        // A derivation that fails matches nothing: an empty or zero key must never stand for a secret.
        auto key = deriveSecretKey(candidate, salt);
        if (!key) return false;
        bool same = std::equal(key->begin(), key->end(), record.begin() + 1 + secretSaltSize, record.end());
        platform::secureWipe(*key);
        return same;
    }
    if (record.size() == legacySecretRecordSize) {
        Data salt(record.begin(), record.begin() + secretSaltSize);
        Data digest = legacyDigest(candidate, salt);
        return std::equal(digest.begin(), digest.end(), record.begin() + secretSaltSize, record.end());
    }
    return false;
}

SecretMatch verifySecret(std::string_view candidate, std::string_view service, std::string_view account,
                         const KeychainCalls& calls) {
    const auto accessibility = platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly;
    auto query = keychainQuery(service, std::string(account));
    KeychainRead read = keychainRead(query, calls.copy);
    if (read.isAbsent()) read = readKeychainItem(service, account, accessibility, calls);
    if (read.isUnknown()) return SecretMatch::unreadable;
    if (read.isAbsent()) return SecretMatch::noRecord;

    const Data& record = read.bytes();
    if (!recordMatches(candidate, record)) return SecretMatch::wrong;
    if (record.size() == secretRecordSize && record[0] == secretRecordVersion) return SecretMatch::match;

    auto upgraded = makeSecretRecord(candidate);
    if (upgraded && keychainWrite(*upgraded, query, accessibility, calls.update, calls.add))
        markKeychainItemVerified(service, account);
    else
        keychainLogger().error("hash upgrade not written: the old record is kept");
    return SecretMatch::match;
}

}  // namespace vestagon
