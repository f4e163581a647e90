#pragma once
// Sealing a photo or clip for the vault: encrypted end to end for every recipient key, so the service
// stores only ciphertext. The blob and its header are read by the vault's browser side; their layout
// is fixed to the byte.
//
// Blob: header length N (4 bytes, big-endian) | header JSON (N bytes) | photo ciphertext | 16-byte tag.
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Kestrane/vault/RecipientKeys.h"
#include "Kestrane/vault/VaultCryptoFailure.h"
#include "Kestrane/vault/VaultLabels.h"
#include "Kestrane/vault/VaultMeta.h"
#include "platform/foundation/Buffer.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/UUID.h"
#include "platform/security/Crypto.h"

namespace vestagon::VaultCrypto {

struct Sealed {
    /// Grown without zero-filling, as the cipher writes most of it.
    platform::Buffer blob;
    /// The header text, byte for byte the copy inside `blob`.
    Data headerJSON;
    /// One per accepted recipient, in header order.
    std::vector<std::string> keyIDs;
};

/// Values that take the place of the seal's random draws, so that a seal can be reproduced. Absent
/// values, and list entries beyond a list's end, are drawn fresh. Production seals pass it empty.
struct Fixed {
    std::optional<platform::crypto::SymmetricKey256> contentKey;
    std::optional<platform::crypto::GCMNonce> photoNonce;
    std::optional<platform::crypto::GCMNonce> metaNonce;
    /// Entry i serves the i-th accepted recipient.
    std::vector<platform::crypto::P256PrivateKey> ephemeral;
    /// Entry i serves the i-th accepted recipient.
    std::vector<platform::crypto::GCMNonce> wrapNonces;
};

/// Seals `photo` and its facts for every distinct recipient key (65-byte uncompressed P-256 points).
/// Exact duplicates are skipped; the first bad key throws Error(badKey), none throws
/// Error(noRecipients), both before anything is drawn. A failed random draw or library failure throws
/// platform::crypto::CryptoError. Nothing partial is returned.
Sealed seal(std::span<const std::uint8_t> photo, const Meta& meta, std::span<const Data> recipients,
            const platform::UUID& photoID, const platform::UUID& eventID, const Fixed& fixed);

/// A flat JSON object of string members in list order, without escaping or spaces; for values that
/// cannot need escaping (ids and base64url).
std::string jsonObject(std::span<const std::pair<std::string, std::string>> pairs);

}  // namespace vestagon::VaultCrypto
