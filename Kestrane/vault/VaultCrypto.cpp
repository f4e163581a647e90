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

InPlaceSeal::InPlaceSeal(const Meta& meta, std::span<const Data> recipients, const platform::UUID& photoID,
                         const platform::UUID& eventID, const Fixed& fixed) {
    const std::vector<Recipient> accepted = acceptRecipients(recipients);

    const std::string photoId = photoID.lowercased();
    const std::string eventId = eventID.lowercased();

    // Drawn in this order, so that a seal with some values fixed is reproduced.
    contentKey_.bytes = orDraw(fixed.contentKey);
    photoNonce_ = orDraw(fixed.photoNonce);
    const crypto::GCMNonce metaNonce = orDraw(fixed.metaNonce);

    const Data metaBody = required(
        crypto::aesGCMSeal(contentKey_.bytes, metaNonce, metaJSON(meta), labelled(metaLabel, photoId)),
        "meta seal failed");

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
        const Data wrapped = required(crypto::aesGCMSeal(wrapKey, wrapNonce, contentKey_.bytes, wrapAAD),
                                      "key wrap failed");

        std::string kid = keyID(*recipient.bytes);
        const std::pair<std::string, std::string> member[] = {
            {"kid", kid},
            {"epk", base64URLEncode(epk)},
            {"iv", base64URLEncode(wrapNonce)},
            {"ct", base64URLEncode(wrapped)},
        };
        if (i > 0) members += ',';
        members += jsonObject(member);
        keyIDs_.push_back(std::move(kid));
    }

    const std::pair<std::string, std::string> metaMember[] = {
        {"iv", base64URLEncode(metaNonce)},
        {"ct", base64URLEncode(metaBody)},
    };
    header_ = "{\"v\":1,\"photoId\":\"" + photoId + "\",\"eventId\":\"" + eventId + "\",\"iv\":\"" +
              base64URLEncode(photoNonce_) + "\",\"meta\":" + jsonObject(metaMember) + ",\"recipients\":[" + members +
              "]}";
    if (header_.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("vault header too long for its 32-bit length");
    }
    photoAAD_ = labelled(photoLabel, photoId);
}

InPlaceSeal::ContentKey::~ContentKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }

void InPlaceSeal::writeHeader(platform::Buffer& blob) const {
    const auto n = static_cast<std::uint32_t>(header_.size());
    auto at = blob.begin();
    for (int shift : {24, 16, 8, 0}) *at++ = static_cast<std::uint8_t>(n >> shift);
    std::copy(header_.begin(), header_.end(), at);
}

Sealed InPlaceSeal::sealedWith(platform::Buffer blob) {
    used_ = true;
    Sealed sealed;
    sealed.blob = std::move(blob);
    sealed.headerJSON.assign(header_.begin(), header_.end());
    sealed.keyIDs = std::move(keyIDs_);
    return sealed;
}

platform::FileReadInto InPlaceSeal::readPhoto(const std::filesystem::path& file, std::size_t maxBytes,
                                              platform::Buffer& blob) const {
    // The tag's room is kept by the read, so that making it does not move the photo.
    platform::FileReadInto read = platform::readFileInto(file, blob, photoOffset(), maxBytes, crypto::gcmTagSize);
    if (read.ok()) blob.resize(blobSize(read.size));
    return read;
}

Sealed InPlaceSeal::seal(platform::Buffer blob) && {
    if (blob.size() < blobSize(0)) throw std::invalid_argument("vault blob too short for its header and tag");
    if (used_) throw std::logic_error("a vault seal's key and nonce serve one photo");
    writeHeader(blob);
    if (!crypto::aesGCMSealInPlace(contentKey_.bytes, photoNonce_, photoAAD_, std::span(blob).subspan(photoOffset()))) {
        throw crypto::CryptoError("photo seal failed");
    }
    return sealedWith(std::move(blob));
}

Sealed seal(std::span<const std::uint8_t> photo, const Meta& meta, std::span<const Data> recipients,
            const platform::UUID& photoID, const platform::UUID& eventID, const Fixed& fixed) {
    InPlaceSeal sealing(meta, recipients, photoID, eventID, fixed);
    platform::Buffer blob;
    blob.reserve(sealing.blobSize(photo.size()));
    blob.resize(sealing.photoOffset());
    sealing.writeHeader(blob);
    // Ciphertext and tag are appended: the blob's tail is written once, by the cipher.
    if (!crypto::aesGCMSealAppend(sealing.contentKey_.bytes, sealing.photoNonce_, photo, sealing.photoAAD_, blob)) {
        throw crypto::CryptoError("photo seal failed");
    }
    return sealing.sealedWith(std::move(blob));
}

}  // namespace vestagon::VaultCrypto
