#pragma once
// Cryptographic primitives on OpenSSL 3: random bytes, SHA-256, HMAC, PBKDF2, HKDF, AES-256-GCM and
// P-256 key agreement.
//
// Fallible operations return std::nullopt (or false) and never a half-made value. A random draw that
// fails is a failure of the whole operation: callers must not fall back to anything weaker.
// Operations that cannot fail short of the library itself breaking (hashing, HMAC) throw CryptoError.
//
// AES-GCM uses the combined form throughout: the sealed bytes are the ciphertext (as long as the
// plaintext) directly followed by the 16-byte tag.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

#include "platform/foundation/Buffer.h"
#include "platform/foundation/Data.h"

namespace platform::crypto {

using Bytes = std::span<const std::uint8_t>;

/// The bytes of a text, without a copy.
Bytes bytesOf(std::string_view text);

/// A failure inside the crypto library (out of memory, a broken provider, a random draw that failed
/// where an exception is the only way to report it).
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- random ------------------------------------------------------------------------------------------

/// `count` bytes from the system's cryptographic random generator, or nullopt when the draw fails.
std::optional<Data> randomBytes(std::size_t count);

/// Fills `out` with random bytes; false when the draw fails (the contents are then unspecified).
[[nodiscard]] bool fillRandom(std::span<std::uint8_t> out);

/// For tests: while one of these lives, random draws fail. The first `successfulDraws` draws made
/// after construction still succeed, so that a test can make exactly the n-th draw fail.
class ScopedRandomFailure {
public:
    explicit ScopedRandomFailure(std::size_t successfulDraws = 0);
    ~ScopedRandomFailure();
    ScopedRandomFailure(const ScopedRandomFailure&) = delete;
    ScopedRandomFailure& operator=(const ScopedRandomFailure&) = delete;

    /// How many draws were attempted while this object lived (the failed ones included).
    std::size_t drawsAttempted() const;

private:
    long previous_;
    std::size_t startCount_;
};

// --- hashing and key derivation ----------------------------------------------------------------------

inline constexpr std::size_t sha256Size = 32;

Data sha256(Bytes data);
Data sha256(std::string_view text);

Data hmacSHA256(Bytes key, Bytes message);

/// PBKDF2-HMAC-SHA256; nullopt for zero rounds, zero length or a library failure.
std::optional<Data> pbkdf2SHA256(Bytes password, Bytes salt, unsigned rounds, std::size_t length);

/// HKDF-SHA256 (RFC 5869): extract with `salt`, expand with `info`; nullopt for a length of zero or
/// beyond 255 * 32 bytes, or a library failure.
std::optional<Data> hkdfSHA256(Bytes ikm, Bytes salt, Bytes info, std::size_t length);

// --- AES-256-GCM -------------------------------------------------------------------------------------

inline constexpr std::size_t aes256KeySize = 32;
inline constexpr std::size_t gcmNonceSize = 12;
inline constexpr std::size_t gcmTagSize = 16;

using SymmetricKey256 = std::array<std::uint8_t, aes256KeySize>;
using GCMNonce = std::array<std::uint8_t, gcmNonceSize>;

/// Encrypts `plaintext` into `out`, which must be exactly plaintext.size() + 16 bytes: ciphertext then
/// tag. `out` may not overlap `plaintext`. False for a key that is not 32 bytes, a nonce that is not
/// 12 bytes, a wrong output size or a library failure.
[[nodiscard]] bool aesGCMSealInto(Bytes key, Bytes nonce, Bytes plaintext, Bytes aad, std::span<std::uint8_t> out);

/// Appends ciphertext then tag to `out`, whose bytes so far are kept; on failure `out` is as it was. The cipher
/// writes the output straight, with nothing written there before it. False as for aesGCMSealInto.
[[nodiscard]] bool aesGCMSealAppend(Bytes key, Bytes nonce, Bytes plaintext, Bytes aad, Buffer& out);

/// Encrypts the plaintext that fills `textThenTag` but for its last 16 bytes where it lies, and writes the tag
/// into those 16: no second buffer is read or written. On failure every byte is wiped. False for a span shorter
/// than a tag, and as for aesGCMSealInto.
[[nodiscard]] bool aesGCMSealInPlace(Bytes key, Bytes nonce, Bytes aad, std::span<std::uint8_t> textThenTag);

/// Ciphertext followed by the 16-byte tag, or nullopt (see aesGCMSealInto).
std::optional<Data> aesGCMSeal(Bytes key, Bytes nonce, Bytes plaintext, Bytes aad);

/// Opens ciphertext-and-tag; nullopt when it is shorter than a tag, the key or nonce has the wrong size,
/// or authentication fails.
std::optional<Data> aesGCMOpen(Bytes key, Bytes nonce, Bytes sealed, Bytes aad);

// --- P-256 -------------------------------------------------------------------------------------------

inline constexpr std::size_t p256PrivateKeySize = 32;
inline constexpr std::size_t p256PublicKeySize = 65;  // 0x04, X, Y (uncompressed, big-endian)

struct PointHandle;
struct ScalarHandle;

/// A P-256 public key (key agreement).
class P256PublicKey {
public:
    /// Parses the 65-byte uncompressed form; nullopt unless it is a point on the curve.
    static std::optional<P256PublicKey> fromX963(Bytes bytes);

    /// The 65-byte uncompressed form.
    const Data& x963() const { return x963_; }

    friend bool operator==(const P256PublicKey& a, const P256PublicKey& b) { return a.x963_ == b.x963_; }

private:
    friend class P256PrivateKey;
    P256PublicKey(std::shared_ptr<const PointHandle> point, Data x963);
    std::shared_ptr<const PointHandle> point_;
    Data x963_;
};

/// A P-256 private key (key agreement). Copies share the one immutable key.
class P256PrivateKey {
public:
    /// A fresh key from the random generator; nullopt when the draw fails.
    static std::optional<P256PrivateKey> generate();
    /// The key with this 32-byte big-endian scalar; nullopt unless 1 <= scalar < group order.
    static std::optional<P256PrivateKey> fromRaw(Bytes scalar);

    /// The 32-byte big-endian scalar (a secret: wipe the copy when done).
    Data rawRepresentation() const;
    const P256PublicKey& publicKey() const { return publicKey_; }

    /// ECDH: the 32-byte X coordinate of the shared point; nullopt on a library failure.
    std::optional<Data> sharedSecret(const P256PublicKey& peer) const;

private:
    P256PrivateKey(std::shared_ptr<const ScalarHandle> scalar, P256PublicKey publicKey);
    std::shared_ptr<const ScalarHandle> scalar_;
    P256PublicKey publicKey_;
};

/// True when `bytes` is the 65-byte uncompressed form of a point on P-256.
bool isValidP256Point(Bytes bytes);

}  // namespace platform::crypto
