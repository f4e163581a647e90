#pragma once
// Recipient keys as the service delivers them, and the ids it gives them: base64url text, P-256 public
// keys in their 65-byte uncompressed form, key ids and organisation ids.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Kestrane/vault/VaultCryptoFailure.h"
#include "platform/foundation/Data.h"
#include "platform/security/Crypto.h"

namespace vestagon::VaultCrypto {

using platform::Data;

/// base64url without padding (RFC 4648 section 5, every "=" removed).
std::string base64URLEncode(std::span<const std::uint8_t> bytes);

/// Only the base64url alphabet, no "=", no white space; a length of 1 modulo 4 gives none.
/// The empty text gives empty bytes.
std::optional<Data> base64URLDecode(std::string_view text);

/// The key of these 65 bytes (0x04, X, Y) when they are a point on P-256; throws Error(badKey) otherwise.
platform::crypto::P256PublicKey recipientKey(std::span<const std::uint8_t> bytes);

/// The first 16 base64url characters of SHA-256 over the bytes.
std::string keyID(std::span<const std::uint8_t> bytes);

/// The first 22 base64url characters of SHA-256 over orgIDLabel followed by the bytes.
std::string orgID(std::span<const std::uint8_t> bytes);

}  // namespace vestagon::VaultCrypto
