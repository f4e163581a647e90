#include "Kestrane/vault/VaultCrypto.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace vestagon::VaultCrypto {

namespace crypto = platform::crypto;

namespace {

struct Recipient {
    const Data* bytes;  // exactly as passed in
    crypto::P256PublicKey key;
};

// Wipes a secret buffer however the seal ends.
template <typename Buffer>
struct WipeOnExit {
    Buffer& buffer;
    ~WipeOnExit() { OPENSSL_cleanse(buffer.data(), buffer.size()); }
};

template <typename Buffer>
WipeOnExit(Buffer&) -> WipeOnExit<Buffer>;

template <typename T>
T orDraw(const std::optional<T>& given) {
    if (given) return *given;
    T fresh{};
    if (!crypto::fillRandom(fresh)) throw crypto::CryptoError("random draw failed");
    return fresh;
}

Data labelled(std::string_view label, const std::string& photoID) {
    Data out = platform::dataFrom(label);
    out.insert(out.end(), photoID.begin(), photoID.end());
    return out;
}

template <typename T>
T required(std::optional<T> value, const char* what) {
    if (!value) throw crypto::CryptoError(what);
    return std::move(*value);
}

std::vector<Recipient> acceptRecipients(std::span<const Data> recipients) {
    std::vector<Recipient> accepted;
    for (const Data& bytes : recipients) {
        const bool seen = std::any_of(accepted.begin(), accepted.end(),
                                      [&](const Recipient& r) { return *r.bytes == bytes; });
        if (seen) continue;
        accepted.push_back({&bytes, recipientKey(bytes)});
    }
    if (accepted.empty()) throw Error(Failure::noRecipients);
    return accepted;
}

}  // namespace

std::string jsonObject(std::span<const std::pair<std::string, std::string>> pairs) {
    std::string out = "{";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) out += ',';
        out += '"' + pairs[i].first + "\":\"" + pairs[i].second + '"';
    }
    out += '}';
    return out;
}

Sealed seal(std::span<const std::uint8_t> photo, const Meta& meta, std::span<const Data> recipients,
            const platform::UUID& photoID, const platform::UUID& eventID, const Fixed& fixed) {
    const std::vector<Recipient> accepted = acceptRecipients(recipients);

    const std::string photoId = photoID.lowercased();
    const std::string eventId = eventID.lowercased();

    crypto::SymmetricKey256 contentKey = orDraw(fixed.contentKey);
    WipeOnExit wipeContentKey{contentKey};
    const crypto::GCMNonce photoNonce = orDraw(fixed.photoNonce);
    const crypto::GCMNonce metaNonce = orDraw(fixed.metaNonce);

    const Data metaBody = required(
        crypto::aesGCMSeal(contentKey, metaNonce, metaJSON(meta), labelled(metaLabel, photoId)), "meta seal failed");

    Sealed sealed;
    std::string members;
    const Data wrapAAD = labelled(wrapLabel, photoId);
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        const Recipient& recipient = accepted[i];
        const crypto::P256PrivateKey ephemeral = i < fixed.ephemeral.size()
                                                     ? fixed.ephemeral[i]
                                                     : required(crypto::P256PrivateKey::generate(),
                                                                "random draw failed");
        const Data& epk = ephemeral.publicKey().x963();
        Data shared = required(ephemeral.sharedSecret(recipient.key), "key agreement failed");
        WipeOnExit wipeShared{shared};
        Data salt = epk;
        salt.insert(salt.end(), recipient.bytes->begin(), recipient.bytes->end());
        Data wrapKey = required(crypto::hkdfSHA256(shared, salt, crypto::bytesOf(wrapInfo), crypto::aes256KeySize),
                                "key derivation failed");
        WipeOnExit wipeWrapKey{wrapKey};
        const crypto::GCMNonce wrapNonce = i < fixed.wrapNonces.size() ? fixed.wrapNonces[i]
                                                                       : orDraw<crypto::GCMNonce>({});
        const Data wrapped = required(crypto::aesGCMSeal(wrapKey, wrapNonce, contentKey, wrapAAD), "key wrap failed");

        std::string kid = keyID(*recipient.bytes);
        const std::pair<std::string, std::string> member[] = {
            {"kid", kid},
            {"epk", base64URLEncode(epk)},
            {"iv", base64URLEncode(wrapNonce)},
            {"ct", base64URLEncode(wrapped)},
        };
        if (i > 0) members += ',';
        members += jsonObject(member);
        sealed.keyIDs.push_back(std::move(kid));
    }

    const std::pair<std::string, std::string> metaMember[] = {
        {"iv", base64URLEncode(metaNonce)},
        {"ct", base64URLEncode(metaBody)},
    };
    const std::string header = "{\"v\":1,\"photoId\":\"" + photoId + "\",\"eventId\":\"" + eventId + "\",\"iv\":\"" +
                               base64URLEncode(photoNonce) + "\",\"meta\":" + jsonObject(metaMember) +
                               ",\"recipients\":[" + members + "]}";
    if (header.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("vault header too long for its 32-bit length");
    }
    sealed.headerJSON.assign(header.begin(), header.end());

    const auto n = static_cast<std::uint32_t>(header.size());
    platform::Buffer& blob = sealed.blob;
    blob.reserve(4 + header.size() + photo.size() + crypto::gcmTagSize);
    for (int shift : {24, 16, 8, 0}) blob.push_back(static_cast<std::uint8_t>(n >> shift));
    blob.insert(blob.end(), header.begin(), header.end());
    // Ciphertext and tag are appended: the blob's tail is written once, by the cipher.
    if (!crypto::aesGCMSealAppend(contentKey, photoNonce, photo, labelled(photoLabel, photoId), blob)) {
        throw crypto::CryptoError("photo seal failed");
    }
    return sealed;
}

}  // namespace vestagon::VaultCrypto
