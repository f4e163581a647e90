#include "Kestrane/vault/RecipientKeys.h"

#include <algorithm>

#include "Kestrane/vault/VaultLabels.h"

namespace vestagon::VaultCrypto {

namespace {

bool isBase64URLCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string base64URLEncode(std::span<const std::uint8_t> bytes) {
    std::string text = platform::base64Encode(bytes);
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

std::optional<Data> base64URLDecode(std::string_view text) {
    if (!std::all_of(text.begin(), text.end(), isBase64URLCharacter)) return std::nullopt;
    if (text.size() % 4 == 1) return std::nullopt;
    std::string standard(text);
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    standard.append((4 - standard.size() % 4) % 4, '=');
    return platform::base64Decode(standard);
}

platform::crypto::P256PublicKey recipientKey(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != platform::crypto::p256PublicKeySize || bytes[0] != 0x04) throw Error(Failure::badKey);
    auto key = platform::crypto::P256PublicKey::fromX963(bytes);
    if (!key) throw Error(Failure::badKey);
    return std::move(*key);
}

std::string keyID(std::span<const std::uint8_t> bytes) {
    return base64URLEncode(platform::crypto::sha256(bytes)).substr(0, 16);
}

std::string orgID(std::span<const std::uint8_t> bytes) {
    Data labelled = platform::dataFrom(orgIDLabel);
    labelled.insert(labelled.end(), bytes.begin(), bytes.end());
    return base64URLEncode(platform::crypto::sha256(labelled)).substr(0, 22);
}

}  // namespace vestagon::VaultCrypto
