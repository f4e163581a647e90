#pragma once
// The salted record a PIN or secret answer is kept as: never the secret itself. The current form is 49
// bytes: 0x02, a 16-byte random salt, and the 32-byte PBKDF2-HMAC-SHA256 key of the secret's UTF-8 bytes
// (210,000 rounds). The older 48-byte form (salt, then SHA-256 of salt and secret) is only read, and is
// rewritten in the current form the first time it matches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrane/owner/KeychainItem.h"

namespace vestagon {

inline constexpr std::uint8_t secretRecordVersion = 0x02;
inline constexpr std::size_t secretRecordSize = 49;
inline constexpr std::size_t legacySecretRecordSize = 48;
inline constexpr std::size_t secretSaltSize = 16;
inline constexpr std::size_t secretKeySize = 32;
inline constexpr unsigned secretKeyRounds = 210'000;

/// The outcome of one comparison with the stored record. `noRecord`: nothing is stored to compare with, which
/// is no wrong try of the person typing.
enum class SecretMatch { wrong, match, unreadable, noRecord };

/// A current-form record of `secret`; none when the random draw or the derivation fails.
std::optional<Data> makeSecretRecord(std::string_view secret);
/// The 32-byte PBKDF2 key of the secret's bytes with `salt`; none when the derivation fails.
std::optional<Data> deriveSecretKey(std::string_view secret, const Data& salt);

/// Derives with `rounds` in place of secretKeyRounds for the life of the object (tests: under the
/// sanitizers one real derivation takes seconds). Only the record tests keep the real count.
class ScopedSecretKeyRounds {
public:
    explicit ScopedSecretKeyRounds(unsigned rounds);
    ~ScopedSecretKeyRounds();
    ScopedSecretKeyRounds(const ScopedSecretKeyRounds&) = delete;
    ScopedSecretKeyRounds& operator=(const ScopedSecretKeyRounds&) = delete;

private:
    unsigned previous_;
};
bool recordMatches(std::string_view candidate, const Data& record);
/// SHA-256 of the salt followed by the candidate's UTF-8 bytes (the older form).
Data legacyDigest(std::string_view candidate, const Data& salt);
/// Compares `candidate` with the record in (service, account); an older record that matches is upgraded.
SecretMatch verifySecret(std::string_view candidate, std::string_view service, std::string_view account,
                         const KeychainCalls& calls);

}  // namespace vestagon
