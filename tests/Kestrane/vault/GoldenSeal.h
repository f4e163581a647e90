#pragma once
// The inputs of the golden seal (fixtures/golden-seal.blob): every random value fixed.
#include <string>
#include <vector>

#include "Kestrane/vault/VaultCrypto.h"

namespace vaulttest {

namespace VC = vestagon::VaultCrypto;
namespace crypto = platform::crypto;
using platform::Data;

inline Data filled(std::uint8_t byte, std::size_t count) { return Data(count, byte); }

template <std::size_t N>
std::array<std::uint8_t, N> counting(std::uint8_t start) {
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(start + i);
    return out;
}

inline crypto::P256PrivateKey keyOf(std::uint8_t byte) { return *crypto::P256PrivateKey::fromRaw(filled(byte, 32)); }

/// The two recipients' private keys.
inline std::vector<crypto::P256PrivateKey> goldenRecipientKeys() { return {keyOf(0x11), keyOf(0x22)}; }

inline std::vector<Data> publicKeysOf(const std::vector<crypto::P256PrivateKey>& keys) {
    std::vector<Data> out;
    for (const auto& k : keys) out.push_back(k.publicKey().x963());
    return out;
}

inline Data goldenPhoto() {
    Data photo(300);
    for (std::size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return photo;
}

inline VC::Meta goldenMeta() {
    VC::Meta meta;
    meta.takenAt = platform::Date::fromSince1970(1714566896);  // 2024-05-01T12:34:56Z
    meta.index = 2;
    meta.kind = "watched-file";
    meta.wrongPINs = 3;
    meta.device = "Mac";
    meta.timeZone = "Europe/Berlin";
    meta.deviceName = "Ana's Laptop";
    meta.lat = 52.52;
    meta.lon = -0.1;
    meta.place = "Zürich";
    meta.target = "Tax \"2024\".pdf";
    return meta;
}

inline platform::UUID goldenPhotoID() { return *platform::UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); }
inline platform::UUID goldenEventID() { return *platform::UUID::parse("0B5D4C7A-91F2-4E3B-8A6D-2C1F0E9D8B7A"); }

inline VC::Fixed goldenFixed() {
    VC::Fixed fixed;
    fixed.contentKey = counting<32>(0x00);
    fixed.photoNonce = counting<12>(0xA0);
    fixed.metaNonce = counting<12>(0xB0);
    fixed.ephemeral = {keyOf(0x33), keyOf(0x44)};
    fixed.wrapNonces = {counting<12>(0xC0), counting<12>(0xD0)};
    return fixed;
}

inline VC::Sealed goldenSeal() {
    return VC::seal(goldenPhoto(), goldenMeta(), publicKeysOf(goldenRecipientKeys()), goldenPhotoID(), goldenEventID(),
                    goldenFixed());
}

inline std::string fixturePath(const std::string& name) {
    return std::string(VESTAGON_SOURCE_DIR) + "/tests/Kestrane/vault/fixtures/" + name;
}

}  // namespace vaulttest
