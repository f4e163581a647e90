#pragma once
// Sealing a photo or clip for the vault: encrypted end to end for every recipient key, so the service
// stores only ciphertext. The blob and its header are read by the vault's browser side; their layout
// is fixed to the byte.
//
// Blob: header length N (4 bytes, big-endian) | header JSON (N bytes) | photo ciphertext | 16-byte tag.
#include <filesystem>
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
#include "platform/foundation/Files.h"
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
/// platform::crypto::CryptoError. Nothing partial is returned. The photo is read where it is and its
/// ciphertext written into a new blob.
Sealed seal(std::span<const std::uint8_t> photo, const Meta& meta, std::span<const Data> recipients,
            const platform::UUID& photoID, const platform::UUID& eventID, const Fixed& fixed);

/// A seal in two steps, for a photo that is placed straight where its ciphertext goes and encrypted there, so
/// that no second copy of it is read or written: the recipients' work and the header first, which fix where the
/// photo starts in its blob, then the photo's encryption inside the blob. Same bytes as seal().
///
///     InPlaceSeal sealing(meta, recipients, photoID, eventID, {});
///     platform::Buffer blob;
///     if (!sealing.readPhoto(file, maxBytes, blob).ok()) return;  // or copy a photo to blob[photoOffset()...]
///     Sealed sealed = std::move(sealing).seal(std::move(blob));
class InPlaceSeal {
public:
    /// Every recipient's key agreement and wrap, and the header; throws and draws as seal() does.
    InPlaceSeal(const Meta& meta, std::span<const Data> recipients, const platform::UUID& photoID,
                const platform::UUID& eventID, const Fixed& fixed);
    InPlaceSeal(const InPlaceSeal&) = delete;
    InPlaceSeal& operator=(const InPlaceSeal&) = delete;

    /// Where the photo starts in its blob: past the header's length and the header.
    std::size_t photoOffset() const { return 4 + header_.size(); }
    /// The size of the blob of a photo of `photoSize` bytes.
    std::size_t blobSize(std::size_t photoSize) const {
        return photoOffset() + photoSize + platform::crypto::gcmTagSize;
    }

    /// Reads the photo from `file` straight to where it goes in `blob`, which becomes the blob to seal: as
    /// platform::readFileInto() reads, links followed and a file past `maxBytes` refused before its bytes are
    /// allocated. On failure `blob` holds no photo.
    platform::FileReadInto readPhoto(const std::filesystem::path& file, std::size_t maxBytes,
                                     platform::Buffer& blob) const;

    /// Encrypts the photo that lies in `blob` from photoOffset() up to its last 16 bytes where it lies, writes the
    /// header's length and the header before it and the tag into those 16 bytes, and hands `blob` back as the
    /// sealed blob. Once only: the content key and nonce serve one photo. Throws std::invalid_argument for a blob
    /// too short to hold the header and a tag, platform::crypto::CryptoError for a library failure (the blob's
    /// bytes wiped).
    Sealed seal(platform::Buffer blob) &&;

private:
    friend Sealed seal(std::span<const std::uint8_t> photo, const Meta& meta, std::span<const Data> recipients,
                       const platform::UUID& photoID, const platform::UUID& eventID, const Fixed& fixed);
    /// Writes the header's length and the header at the start of `blob`, which is at least photoOffset() long.
    void writeHeader(platform::Buffer& blob) const;
    /// The seal's other facts, moved out; once only.
    Sealed sealedWith(platform::Buffer blob);

    /// Wiped however the seal ends, a half-made one's too.
    struct ContentKey {
        platform::crypto::SymmetricKey256 bytes{};
        ~ContentKey();
    };

    ContentKey contentKey_;
    platform::crypto::GCMNonce photoNonce_{};
    Data photoAAD_;
    std::string header_;
    std::vector<std::string> keyIDs_;
    bool used_ = false;
};

/// A flat JSON object of string members in list order, without escaping or spaces; for values that
/// cannot need escaping (ids and base64url).
std::string jsonObject(std::span<const std::pair<std::string, std::string>> pairs);

}  // namespace vestagon::VaultCrypto
