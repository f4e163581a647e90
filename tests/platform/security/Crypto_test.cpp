#include "platform/security/Crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace crypto = platform::crypto;
using platform::Data;

namespace {

Data hex(std::string_view text) {
    Data out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

Data repeated(std::uint8_t byte, std::size_t count) { return Data(count, byte); }

// The generator of P-256, which is the public key of the scalar 1.
const Data generator = hex(
    "046b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"
    "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5");

}  // namespace

TEST(Crypto, HashesAndMacsMatchPublishedVectors) {
    EXPECT_EQ(crypto::sha256(""), hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(crypto::sha256("abc"), hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // RFC 4231, test case 2.
    EXPECT_EQ(crypto::hmacSHA256(crypto::bytesOf("Jefe"), crypto::bytesOf("what do ya want for nothing?")),
              hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

TEST(Crypto, Pbkdf2MatchesPublishedVectors) {
    struct Case {
        std::string password, salt;
        unsigned rounds;
        std::size_t length;
        std::string expected;
    };
    const Case cases[] = {
        {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    };
    for (const auto& c : cases) {
        auto key = crypto::pbkdf2SHA256(crypto::bytesOf(c.password), crypto::bytesOf(c.salt), c.rounds, c.length);
        ASSERT_TRUE(key) << c.password;
        EXPECT_EQ(*key, hex(c.expected)) << c.password << " " << c.rounds;
    }
    EXPECT_FALSE(crypto::pbkdf2SHA256(crypto::bytesOf("p"), crypto::bytesOf("s"), 0, 32));
    EXPECT_FALSE(crypto::pbkdf2SHA256(crypto::bytesOf("p"), crypto::bytesOf("s"), 1, 0));
}

TEST(Crypto, HkdfMatchesRfc5869CaseOne) {
    auto okm = crypto::hkdfSHA256(repeated(0x0b, 22), hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"),
                                  42);
    ASSERT_TRUE(okm);
    EXPECT_EQ(*okm, hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
    EXPECT_FALSE(crypto::hkdfSHA256(repeated(1, 32), {}, {}, 0));
    EXPECT_FALSE(crypto::hkdfSHA256(repeated(1, 32), {}, {}, 255 * 32 + 1));
}

TEST(Crypto, AesGcmMatchesPublishedVectorAndRoundTrips) {
    // Test case 14 of the original GCM paper (McGrew and Viega): zero key and nonce, one zero block.
    const Data key = repeated(0, 32), nonce = repeated(0, 12);
    auto sealed = crypto::aesGCMSeal(key, nonce, repeated(0, 16), {});
    ASSERT_TRUE(sealed);
    EXPECT_EQ(*sealed, hex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"));
    // Test case 13: nothing to encrypt, just the tag.
    EXPECT_EQ(crypto::aesGCMSeal(key, nonce, {}, {}), hex("530f8afbc74536b9a963b4f1c4cb738b"));

    const Data otherKey = repeated(7, 32), otherNonce = repeated(9, 12);
    const auto aad = crypto::bytesOf("label/");
    auto box = crypto::aesGCMSeal(otherKey, otherNonce, crypto::bytesOf("a secret photo"), aad);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->size(), 14u + 16u);
    EXPECT_EQ(crypto::aesGCMOpen(otherKey, otherNonce, *box, aad), platform::dataFrom("a secret photo"));
}

TEST(Crypto, AesGcmAppendKeepsThePrefixAndMatchesTheWholeSeal) {
    const Data key = repeated(7, 32), nonce = repeated(9, 12);
    const auto aad = crypto::bytesOf("label/");
    // Not a multiple of the block.
    Data photo(40'001);
    for (std::size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<std::uint8_t>(i * 31 + 5);
    platform::Buffer out{'h', 'e', 'a', 'd'};
    ASSERT_TRUE(crypto::aesGCMSealAppend(key, nonce, photo, aad, out));
    Data expected = platform::dataFrom("head");
    const Data whole = *crypto::aesGCMSeal(key, nonce, photo, aad);
    expected.insert(expected.end(), whole.begin(), whole.end());
    EXPECT_EQ(out, expected);
    EXPECT_EQ(crypto::aesGCMOpen(key, nonce, Data(out.begin() + 4, out.end()), aad), photo);

    platform::Buffer empty{'x'};
    ASSERT_TRUE(crypto::aesGCMSealAppend(key, nonce, {}, aad, empty));
    EXPECT_EQ(Data(empty.begin() + 1, empty.end()), *crypto::aesGCMSeal(key, nonce, {}, aad));

    platform::Buffer untouched{'h', 'e', 'a', 'd'};
    EXPECT_FALSE(crypto::aesGCMSealAppend(repeated(7, 16), nonce, photo, aad, untouched));
    EXPECT_FALSE(crypto::aesGCMSealAppend(key, repeated(9, 16), photo, aad, untouched));
    EXPECT_EQ(untouched, platform::dataFrom("head"));
}

TEST(Crypto, AesGcmInPlaceMatchesTheSealOfACopy) {
    const Data key = repeated(7, 32), nonce = repeated(9, 12);
    const auto aad = crypto::bytesOf("label/");
    for (std::size_t size : {0, 1, 16, 40'001}) {
        Data photo(size);
        for (std::size_t i = 0; i < size; ++i) photo[i] = static_cast<std::uint8_t>(i * 31 + 5);
        Data inPlace = photo;
        inPlace.resize(size + crypto::gcmTagSize);
        ASSERT_TRUE(crypto::aesGCMSealInPlace(key, nonce, aad, inPlace)) << size;
        EXPECT_EQ(inPlace, *crypto::aesGCMSeal(key, nonce, photo, aad)) << size;
    }
    Data tooShort(15), badKey(17);
    EXPECT_FALSE(crypto::aesGCMSealInPlace(key, nonce, aad, tooShort));
    EXPECT_FALSE(crypto::aesGCMSealInPlace(repeated(7, 16), nonce, aad, badKey));
}

TEST(Crypto, AesGcmRefusesTamperingAndBadSizes) {
    const Data key = repeated(7, 32), nonce = repeated(9, 12);
    const auto aad = crypto::bytesOf("aad");
    auto box = *crypto::aesGCMSeal(key, nonce, crypto::bytesOf("hello"), aad);

    auto flipped = [&](std::size_t i) {
        Data b = box;
        b[i] ^= 1;
        return b;
    };
    EXPECT_FALSE(crypto::aesGCMOpen(key, nonce, flipped(0), aad));               // ciphertext
    EXPECT_FALSE(crypto::aesGCMOpen(key, nonce, flipped(box.size() - 1), aad));  // tag
    EXPECT_FALSE(crypto::aesGCMOpen(key, nonce, box, crypto::bytesOf("aae")));
    EXPECT_FALSE(crypto::aesGCMOpen(key, repeated(8, 12), box, aad));
    EXPECT_FALSE(crypto::aesGCMOpen(repeated(6, 32), nonce, box, aad));
    EXPECT_FALSE(crypto::aesGCMOpen(key, nonce, Data(box.begin(), box.begin() + 15), aad));

    EXPECT_FALSE(crypto::aesGCMSeal(repeated(7, 16), nonce, crypto::bytesOf("x"), {}));
    EXPECT_FALSE(crypto::aesGCMSeal(key, repeated(9, 16), crypto::bytesOf("x"), {}));
    Data out(3);
    EXPECT_FALSE(crypto::aesGCMSealInto(key, nonce, crypto::bytesOf("x"), {}, out));
}

TEST(Crypto, P256KeysAndAgreement) {
    Data one = repeated(0, 32);
    one[31] = 1;
    auto unit = crypto::P256PrivateKey::fromRaw(one);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->publicKey().x963(), generator);
    EXPECT_EQ(unit->rawRepresentation(), one);

    auto alice = crypto::P256PrivateKey::generate();
    auto bob = crypto::P256PrivateKey::generate();
    ASSERT_TRUE(alice && bob);
    EXPECT_NE(alice->publicKey(), bob->publicKey());
    auto ab = alice->sharedSecret(bob->publicKey());
    auto ba = bob->sharedSecret(alice->publicKey());
    ASSERT_TRUE(ab && ba);
    EXPECT_EQ(ab->size(), 32u);
    EXPECT_EQ(*ab, *ba);

    // A key rebuilt from its scalar is the same key.
    auto again = crypto::P256PrivateKey::fromRaw(alice->rawRepresentation());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->publicKey(), alice->publicKey());
    EXPECT_EQ(again->sharedSecret(bob->publicKey()), ab);

    // Scalars outside [1, n-1].
    EXPECT_FALSE(crypto::P256PrivateKey::fromRaw(repeated(0, 32)));
    EXPECT_FALSE(crypto::P256PrivateKey::fromRaw(repeated(0xff, 32)));
    EXPECT_FALSE(crypto::P256PrivateKey::fromRaw(repeated(1, 31)));
}

TEST(Crypto, PointChecks) {
    Data offCurve = generator;
    offCurve.back() ^= 1;
    Data compressed(generator.begin(), generator.begin() + 33);
    compressed[0] = 0x03;
    Data wrongPrefix = generator;
    wrongPrefix[0] = 0x02;
    Data beyondField = generator;
    std::fill(beyondField.begin() + 1, beyondField.begin() + 33, 0xff);

    EXPECT_TRUE(crypto::isValidP256Point(generator));
    EXPECT_TRUE(crypto::P256PublicKey::fromX963(generator));
    for (const Data& bad : {offCurve, compressed, wrongPrefix, beyondField, repeated(0, 65), Data{0x00}, Data{}}) {
        EXPECT_FALSE(crypto::isValidP256Point(bad));
        EXPECT_FALSE(crypto::P256PublicKey::fromX963(bad));
    }
}

TEST(Crypto, ScopedRandomFailureFailsDrawsAfterTheAllowedOnes) {
    EXPECT_EQ(crypto::randomBytes(16)->size(), 16u);
    EXPECT_NE(crypto::randomBytes(16), crypto::randomBytes(16));
    {
        crypto::ScopedRandomFailure failure(1);
        EXPECT_TRUE(crypto::randomBytes(8));
        EXPECT_FALSE(crypto::randomBytes(8));
        EXPECT_FALSE(crypto::P256PrivateKey::generate());
        std::uint8_t buffer[4];
        EXPECT_FALSE(crypto::fillRandom(buffer));
        EXPECT_EQ(failure.drawsAttempted(), 4u);
    }
    EXPECT_TRUE(crypto::randomBytes(8));
    EXPECT_TRUE(crypto::P256PrivateKey::generate());
}
