#include "platform/security/Crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

namespace platform::crypto {

// Key agreement works on the curve's points directly with one shared, immutable group: building a
// library key object per key recreates the group each time, which costs more than the agreement.
struct PointHandle {
    EC_POINT* point;
    explicit PointHandle(EC_POINT* p) : point(p) {}
    ~PointHandle() { EC_POINT_free(point); }
    PointHandle(const PointHandle&) = delete;
    PointHandle& operator=(const PointHandle&) = delete;
};

struct ScalarHandle {
    BIGNUM* scalar;
    explicit ScalarHandle(BIGNUM* d) : scalar(d) {}
    ~ScalarHandle() { BN_clear_free(scalar); }
    ScalarHandle(const ScalarHandle&) = delete;
    ScalarHandle& operator=(const ScalarHandle&) = delete;
};

namespace {

// OpenSSL wants a pointer even for empty input; a span of nothing may hold nullptr.
const unsigned char emptyByte = 0;
const unsigned char* ptr(Bytes b) { return b.empty() ? &emptyByte : b.data(); }

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using BigNum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_clear_free>>;
using BnCtx = std::unique_ptr<BN_CTX, Deleter<BN_CTX, BN_CTX_free>>;
using Point = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_free>>;
using SecretPoint = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_clear_free>>;
using Kdf = std::unique_ptr<EVP_KDF, Deleter<EVP_KDF, EVP_KDF_free>>;
using KdfCtx = std::unique_ptr<EVP_KDF_CTX, Deleter<EVP_KDF_CTX, EVP_KDF_CTX_free>>;

// Failed calls leave entries on the thread's error queue; clear them so that they are not mistaken
// for a later operation's error.
template <typename T>
T failed(T value) {
    ERR_clear_error();
    return value;
}

// -1: draws succeed; n >= 0: that many more draws succeed, then every draw fails.
std::atomic<long> drawsBeforeFailure{-1};
std::atomic<std::size_t> drawCount{0};

bool injectedFailure() {
    drawCount.fetch_add(1, std::memory_order_relaxed);
    long left = drawsBeforeFailure.load();
    while (left > 0) {
        if (drawsBeforeFailure.compare_exchange_weak(left, left - 1)) return false;
    }
    return left == 0;
}

bool draw(std::span<std::uint8_t> out, bool secret) {
    if (injectedFailure()) return false;
    for (std::size_t done = 0; done < out.size();) {
        int chunk = static_cast<int>(std::min<std::size_t>(out.size() - done, INT_MAX));
        int ok = secret ? RAND_priv_bytes(out.data() + done, chunk) : RAND_bytes(out.data() + done, chunk);
        if (ok != 1) return failed(false);
        done += static_cast<std::size_t>(chunk);
    }
    return true;
}

const EC_GROUP* p256Group() {
    static const EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    if (!group) throw CryptoError("P-256 is not available");
    return group;
}

const EVP_CIPHER* aes256GCM() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    if (!cipher) throw CryptoError("AES-256-GCM is not available");
    return cipher;
}

// Decodes an uncompressed point and checks that it lies on the curve (oct2point refuses coordinates
// outside the field and points off the curve; the explicit check keeps that independent of version).
Point decodePoint(Bytes bytes) {
    if (bytes.size() != p256PublicKeySize || bytes[0] != 0x04) return nullptr;
    const EC_GROUP* group = p256Group();
    Point point(EC_POINT_new(group));
    if (!point) return failed(Point{});
    if (EC_POINT_oct2point(group, point.get(), bytes.data(), bytes.size(), nullptr) != 1 ||
        EC_POINT_is_on_curve(group, point.get(), nullptr) != 1 || EC_POINT_is_at_infinity(group, point.get())) {
        return failed(Point{});
    }
    return point;
}

}  // namespace

Bytes bytesOf(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

// --- random ------------------------------------------------------------------------------------------

std::optional<Data> randomBytes(std::size_t count) {
    Data out(count);
    if (!draw(out, false)) {
        OPENSSL_cleanse(out.data(), out.size());
        return std::nullopt;
    }
    return out;
}

bool fillRandom(std::span<std::uint8_t> out) { return draw(out, false); }

ScopedRandomFailure::ScopedRandomFailure(std::size_t successfulDraws)
    : previous_(drawsBeforeFailure.exchange(static_cast<long>(successfulDraws))), startCount_(drawCount.load()) {}

ScopedRandomFailure::~ScopedRandomFailure() { drawsBeforeFailure.store(previous_); }

std::size_t ScopedRandomFailure::drawsAttempted() const { return drawCount.load() - startCount_; }

// --- hashing and key derivation ----------------------------------------------------------------------

Data sha256(Bytes data) {
    Data out(sha256Size);
    unsigned int len = 0;
    if (EVP_Digest(ptr(data), data.size(), out.data(), &len, EVP_sha256(), nullptr) != 1 || len != sha256Size) {
        ERR_clear_error();
        throw CryptoError("SHA-256 failed");
    }
    return out;
}

Data sha256(std::string_view text) { return sha256(bytesOf(text)); }

Data hmacSHA256(Bytes key, Bytes message) {
    Data out(sha256Size);
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), ptr(key), static_cast<int>(key.size()), ptr(message), message.size(), out.data(), &len) ||
        len != sha256Size) {
        ERR_clear_error();
        throw CryptoError("HMAC-SHA256 failed");
    }
    return out;
}

std::optional<Data> pbkdf2SHA256(Bytes password, Bytes salt, unsigned rounds, std::size_t length) {
    if (rounds == 0 || length == 0 || rounds > INT_MAX || length > INT_MAX || password.size() > INT_MAX ||
        salt.size() > INT_MAX) {
        return std::nullopt;
    }
    Data out(length);
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(ptr(password)), static_cast<int>(password.size()), ptr(salt),
                          static_cast<int>(salt.size()), static_cast<int>(rounds), EVP_sha256(),
                          static_cast<int>(length), out.data()) != 1) {
        OPENSSL_cleanse(out.data(), out.size());
        return failed(std::optional<Data>{});
    }
    return out;
}

std::optional<Data> hkdfSHA256(Bytes ikm, Bytes salt, Bytes info, std::size_t length) {
    if (length == 0 || length > 255 * sha256Size) return std::nullopt;
    Kdf kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf) return failed(std::optional<Data>{});
    KdfCtx ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx) return failed(std::optional<Data>{});
    char digest[] = "SHA256";
    auto octets = [](const char* name, Bytes b) {
        return OSSL_PARAM_construct_octet_string(name, const_cast<unsigned char*>(ptr(b)), b.size());
    };
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        octets(OSSL_KDF_PARAM_KEY, ikm),
        octets(OSSL_KDF_PARAM_SALT, salt),
        octets(OSSL_KDF_PARAM_INFO, info),
        OSSL_PARAM_construct_end(),
    };
    Data out(length);
    if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) {
        OPENSSL_cleanse(out.data(), out.size());
        return failed(std::optional<Data>{});
    }
    return out;
}

// --- AES-256-GCM -------------------------------------------------------------------------------------

namespace {

// Runs EVP_{En,De}cryptUpdate over input of any length (the library counts in int).
template <typename Update>
bool updateAll(Update update, EVP_CIPHER_CTX* ctx, Bytes in, std::uint8_t* out) {
    constexpr std::size_t chunkSize = std::size_t{1} << 30;
    for (std::size_t done = 0; done < in.size();) {
        std::size_t chunk = std::min(in.size() - done, chunkSize);
        int written = 0;
        if (update(ctx, out + done, &written, in.data() + done, static_cast<int>(chunk)) != 1 ||
            static_cast<std::size_t>(written) != chunk) {
            return false;
        }
        done += chunk;
    }
    return true;
}

bool feedAAD(decltype(&EVP_EncryptUpdate) update, EVP_CIPHER_CTX* ctx, Bytes aad) {
    for (std::size_t done = 0; done < aad.size();) {
        std::size_t chunk = std::min<std::size_t>(aad.size() - done, INT_MAX);
        int written = 0;
        if (update(ctx, nullptr, &written, aad.data() + done, static_cast<int>(chunk)) != 1) return false;
        done += chunk;
    }
    return true;
}

// Encrypts `size` bytes from `in` to `out` (the same place, or places apart) and writes the tag right after
// the ciphertext; on failure the output is wiped.
bool sealWith(Bytes key, Bytes nonce, Bytes aad, const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int finalLen = 0;
    std::uint8_t* tag = out + size;
    if (!ctx || EVP_EncryptInit_ex2(ctx.get(), aes256GCM(), key.data(), nonce.data(), nullptr) != 1 ||
        !feedAAD(EVP_EncryptUpdate, ctx.get(), aad) || !updateAll(EVP_EncryptUpdate, ctx.get(), {in, size}, out) ||
        EVP_EncryptFinal_ex(ctx.get(), tag, &finalLen) != 1 || finalLen != 0 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(gcmTagSize), tag) != 1) {
        OPENSSL_cleanse(out, size + gcmTagSize);
        return failed(false);
    }
    return true;
}

bool validKeyAndNonce(Bytes key, Bytes nonce) { return key.size() == aes256KeySize && nonce.size() == gcmNonceSize; }

}  // namespace

bool aesGCMSealInto(Bytes key, Bytes nonce, Bytes plaintext, Bytes aad, std::span<std::uint8_t> out) {
    if (!validKeyAndNonce(key, nonce) || out.size() != plaintext.size() + gcmTagSize) return false;
    return sealWith(key, nonce, aad, plaintext.data(), plaintext.size(), out.data());
}

bool aesGCMSealInPlace(Bytes key, Bytes nonce, Bytes aad, std::span<std::uint8_t> textThenTag) {
    if (!validKeyAndNonce(key, nonce) || textThenTag.size() < gcmTagSize) return false;
    const std::size_t size = textThenTag.size() - gcmTagSize;
    return sealWith(key, nonce, aad, textThenTag.data(), size, textThenTag.data());
}

bool aesGCMSealAppend(Bytes key, Bytes nonce, Bytes plaintext, Bytes aad, Buffer& out) {
    const std::size_t start = out.size();
    // Grown without zero-filling: the cipher writes every byte once, straight from the plaintext.
    out.resize(start + plaintext.size() + gcmTagSize);
    if (!aesGCMSealInto(key, nonce, plaintext, aad, std::span(out).subspan(start))) {
        out.resize(start);
        return false;
    }
    return true;
}

std::optional<Data> aesGCMSeal(Bytes key, Bytes nonce, Bytes plaintext, Bytes aad) {
    Data out(plaintext.size() + gcmTagSize);
    if (!aesGCMSealInto(key, nonce, plaintext, aad, out)) return std::nullopt;
    return out;
}

std::optional<Data> aesGCMOpen(Bytes key, Bytes nonce, Bytes sealed, Bytes aad) {
    if (!validKeyAndNonce(key, nonce) || sealed.size() < gcmTagSize) return std::nullopt;
    const std::size_t textSize = sealed.size() - gcmTagSize;
    std::uint8_t tag[gcmTagSize];
    std::copy(sealed.begin() + static_cast<std::ptrdiff_t>(textSize), sealed.end(), tag);
    Data out(textSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int finalLen = 0;
    std::uint8_t finalBlock[16];
    if (!ctx || EVP_DecryptInit_ex2(ctx.get(), aes256GCM(), key.data(), nonce.data(), nullptr) != 1 ||
        !feedAAD(EVP_DecryptUpdate, ctx.get(), aad) ||
        !updateAll(EVP_DecryptUpdate, ctx.get(), sealed.first(textSize), out.data()) ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(gcmTagSize), tag) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), finalBlock, &finalLen) != 1) {
        OPENSSL_cleanse(out.data(), out.size());
        return failed(std::optional<Data>{});
    }
    return out;
}

// --- P-256 -------------------------------------------------------------------------------------------

P256PublicKey::P256PublicKey(std::shared_ptr<const PointHandle> point, Data x963)
    : point_(std::move(point)), x963_(std::move(x963)) {}

std::optional<P256PublicKey> P256PublicKey::fromX963(Bytes bytes) {
    Point point = decodePoint(bytes);
    if (!point) return std::nullopt;
    return P256PublicKey(std::make_shared<const PointHandle>(point.release()), Data(bytes.begin(), bytes.end()));
}

bool isValidP256Point(Bytes bytes) { return decodePoint(bytes) != nullptr; }

P256PrivateKey::P256PrivateKey(std::shared_ptr<const ScalarHandle> scalar, P256PublicKey publicKey)
    : scalar_(std::move(scalar)), publicKey_(std::move(publicKey)) {}

std::optional<P256PrivateKey> P256PrivateKey::fromRaw(Bytes scalar) {
    if (scalar.size() != p256PrivateKeySize) return std::nullopt;
    const EC_GROUP* group = p256Group();
    BigNum d(BN_secure_new());
    BnCtx bnCtx(BN_CTX_secure_new());
    if (!d || !bnCtx || !BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), d.get())) {
        return failed(std::optional<P256PrivateKey>{});
    }
    if (BN_is_zero(d.get()) || BN_cmp(d.get(), EC_GROUP_get0_order(group)) >= 0) return std::nullopt;
    BN_set_flags(d.get(), BN_FLG_CONSTTIME);

    Point q(EC_POINT_new(group));
    Data x963(p256PublicKeySize);
    if (!q || EC_POINT_mul(group, q.get(), d.get(), nullptr, nullptr, bnCtx.get()) != 1 ||
        EC_POINT_point2oct(group, q.get(), POINT_CONVERSION_UNCOMPRESSED, x963.data(), x963.size(), bnCtx.get()) !=
            p256PublicKeySize) {
        return failed(std::optional<P256PrivateKey>{});
    }
    P256PublicKey publicKey(std::make_shared<const PointHandle>(q.release()), std::move(x963));
    return P256PrivateKey(std::make_shared<const ScalarHandle>(d.release()), std::move(publicKey));
}

std::optional<P256PrivateKey> P256PrivateKey::generate() {
    // A scalar drawn uniformly from [1, n-1] by rejection; a draw beyond the order is as likely as 2^-32.
    std::array<std::uint8_t, p256PrivateKeySize> scalar{};
    std::optional<P256PrivateKey> key;
    for (int attempt = 0; attempt < 64 && !key; ++attempt) {
        if (!draw(scalar, true)) break;
        key = fromRaw(scalar);
    }
    OPENSSL_cleanse(scalar.data(), scalar.size());
    return key;
}

Data P256PrivateKey::rawRepresentation() const {
    Data out(p256PrivateKeySize);
    if (BN_bn2binpad(scalar_->scalar, out.data(), static_cast<int>(out.size())) != static_cast<int>(out.size())) {
        ERR_clear_error();
        throw CryptoError("P-256 private key is not readable");
    }
    return out;
}

std::optional<Data> P256PrivateKey::sharedSecret(const P256PublicKey& peer) const {
    // The peer's point was checked on the curve when it was parsed; P-256 has cofactor 1, so every
    // such point other than infinity has the group's order and needs no further check.
    const EC_GROUP* group = p256Group();
    BnCtx bnCtx(BN_CTX_secure_new());
    SecretPoint shared(EC_POINT_new(group));
    BigNum x(BN_secure_new());
    Data out(32);
    if (!bnCtx || !shared || !x ||
        EC_POINT_mul(group, shared.get(), nullptr, peer.point_->point, scalar_->scalar, bnCtx.get()) != 1 ||
        EC_POINT_is_at_infinity(group, shared.get()) ||
        EC_POINT_get_affine_coordinates(group, shared.get(), x.get(), nullptr, bnCtx.get()) != 1 ||
        BN_bn2binpad(x.get(), out.data(), static_cast<int>(out.size())) != static_cast<int>(out.size())) {
        OPENSSL_cleanse(out.data(), out.size());
        return failed(std::optional<Data>{});
    }
    return out;
}

}  // namespace platform::crypto
