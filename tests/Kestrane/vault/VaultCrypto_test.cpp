#include "Kestrane/vault/VaultCrypto.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "tests/Kestrane/vault/GoldenSeal.h"
#include "tests/support/TempDir.h"

using namespace vaulttest;

namespace {

std::uint32_t lengthWord(std::span<const std::uint8_t> blob) {
    return std::uint32_t(blob[0]) << 24 | std::uint32_t(blob[1]) << 16 | std::uint32_t(blob[2]) << 8 | blob[3];
}

platform::Json header(const VC::Sealed& sealed) { return platform::Json::parse(sealed.headerJSON); }

VC::Sealed sealFor(const std::vector<Data>& recipients, const Data& photo = goldenPhoto(),
                   const VC::Fixed& fixed = {}) {
    return VC::seal(photo, goldenMeta(), recipients, goldenPhotoID(), goldenEventID(), fixed);
}

VC::Failure failureOf(const std::vector<Data>& recipients) {
    try {
        sealFor(recipients);
    } catch (const VC::Error& e) {
        return e.failure();
    }
    ADD_FAILURE() << "the seal succeeded";
    return {};
}

Data readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Data(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(VaultCrypto, FixedSealReproducesTheGoldenBlob) {
    const VC::Sealed sealed = goldenSeal();
    const std::string path = fixturePath("golden-seal.blob");
    if (std::getenv("VESTAGON_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(sealed.blob.data()), static_cast<std::streamsize>(sealed.blob.size()));
    }
    const Data golden = readFile(path);
    ASSERT_FALSE(golden.empty()) << "missing fixture " << path;
    EXPECT_EQ(sealed.blob, golden);
    EXPECT_EQ(goldenSeal().blob, sealed.blob);

    const auto keys = publicKeysOf(goldenRecipientKeys());
    EXPECT_EQ(sealed.keyIDs, (std::vector<std::string>{VC::keyID(keys[0]), VC::keyID(keys[1])}));
    // The header as the browser side reads it, with the fixed nonces visible in it.
    const std::string expectedStart =
        R"({"v":1,"photoId":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","eventId":"0b5d4c7a-91f2-4e3b-8a6d-2c1f0e9d8b7a",)"
        R"("iv":"oKGio6Slpqeoqaqr","meta":{"iv":"sLGys7S1tre4ubq7","ct":")";
    EXPECT_EQ(platform::stringFrom(sealed.headerJSON).substr(0, expectedStart.size()), expectedStart);
}

TEST(VaultCrypto, BlobLayoutAndHeaderMembers) {
    const auto keys = publicKeysOf({keyOf(1), keyOf(2), keyOf(3)});
    const VC::Sealed sealed = sealFor(keys);
    const auto& blob = sealed.blob;

    const std::uint32_t n = lengthWord(blob);
    ASSERT_EQ(n, sealed.headerJSON.size());
    EXPECT_EQ(Data(blob.begin() + 4, blob.begin() + 4 + n), sealed.headerJSON);
    EXPECT_EQ(blob.size(), 4 + n + goldenPhoto().size() + 16);
    EXPECT_EQ(platform::stringFrom(sealed.headerJSON).find_first_of(" \n"), std::string::npos);

    const platform::Json h = header(sealed);
    std::vector<std::string> order;
    for (const auto& [key, value] : h.items()) order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"v", "photoId", "eventId", "iv", "meta", "recipients"}));
    EXPECT_EQ(h["v"], 1);
    EXPECT_EQ(h["iv"].get<std::string>().size(), 16u);
    EXPECT_EQ(h["meta"]["iv"].get<std::string>().size(), 16u);
    ASSERT_EQ(h["recipients"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& r = h["recipients"][i];
        std::vector<std::string> members;
        for (const auto& [key, value] : r.items()) members.push_back(key);
        EXPECT_EQ(members, (std::vector<std::string>{"kid", "epk", "iv", "ct"}));
        EXPECT_EQ(r["kid"], VC::keyID(keys[i]));
        EXPECT_EQ(r["kid"], sealed.keyIDs[i]);
        EXPECT_EQ(r["epk"].get<std::string>().size(), 87u);
        EXPECT_EQ(r["iv"].get<std::string>().size(), 16u);
        EXPECT_EQ(r["ct"].get<std::string>().size(), 64u);
    }
    // Every recipient gets its own ephemeral key.
    EXPECT_NE(h["recipients"][0]["epk"], h["recipients"][1]["epk"]);
    EXPECT_NE(h["recipients"][1]["epk"], h["recipients"][2]["epk"]);
}

TEST(VaultCrypto, DuplicateRecipientsAreSkippedInOrder) {
    const Data a = keyOf(1).publicKey().x963(), b = keyOf(2).publicKey().x963();
    EXPECT_EQ(sealFor({a, b, a}).keyIDs, (std::vector<std::string>{VC::keyID(a), VC::keyID(b)}));
    EXPECT_EQ(sealFor({b, a, b, a}).keyIDs, (std::vector<std::string>{VC::keyID(b), VC::keyID(a)}));
    const VC::Sealed once = sealFor({a, a, a});
    EXPECT_EQ(once.keyIDs, std::vector<std::string>{VC::keyID(a)});
    EXPECT_EQ(header(once)["recipients"].size(), 1u);
}

TEST(VaultCrypto, BadOrMissingRecipients) {
    const Data good = keyOf(1).publicKey().x963();
    Data offCurve = good;
    offCurve[64] ^= 1;
    Data compressed(good.begin(), good.begin() + 33);
    compressed[0] = 0x02;

    EXPECT_EQ(failureOf({}), VC::Failure::noRecipients);
    EXPECT_EQ(failureOf({good, compressed}), VC::Failure::badKey);
    EXPECT_EQ(failureOf({good, Data(good.begin() + 1, good.end())}), VC::Failure::badKey);
    EXPECT_EQ(failureOf({good, offCurve}), VC::Failure::badKey);
    EXPECT_EQ(failureOf({good, good, offCurve, good}), VC::Failure::badKey);
    // The first bad key ends the walk before anything is drawn.
    crypto::ScopedRandomFailure noDraws;
    EXPECT_EQ(failureOf({offCurve}), VC::Failure::badKey);
    EXPECT_EQ(failureOf({}), VC::Failure::noRecipients);
    EXPECT_EQ(noDraws.drawsAttempted(), 0u);
}

TEST(VaultCrypto, EmptyPhotoGivesTheMinimalBlob) {
    const VC::Sealed sealed = sealFor({keyOf(1).publicKey().x963()}, Data{});
    EXPECT_EQ(sealed.blob.size(), 4 + sealed.headerJSON.size() + 16);
    EXPECT_EQ(lengthWord(sealed.blob), sealed.headerJSON.size());
}

TEST(VaultCrypto, InPlaceSealGivesTheSpanSealsBytes) {
    const auto keys = publicKeysOf(goldenRecipientKeys());
    auto inPlace = [&](const Data& photo) {
        VC::InPlaceSeal sealing(goldenMeta(), keys, goldenPhotoID(), goldenEventID(), goldenFixed());
        platform::Buffer blob(sealing.blobSize(photo.size()), 0xEE);  // what lies around the photo is overwritten
        std::copy(photo.begin(), photo.end(), blob.begin() + static_cast<std::ptrdiff_t>(sealing.photoOffset()));
        return std::move(sealing).seal(std::move(blob));
    };
    // Read from its file straight to its place in the blob.
    testsupport::TempDir dir;
    auto fromFile = [&](const Data& photo) {
        EXPECT_TRUE(platform::writeFileAtomically(dir / "photo", photo).ok());
        VC::InPlaceSeal sealing(goldenMeta(), keys, goldenPhotoID(), goldenEventID(), goldenFixed());
        platform::Buffer blob;
        EXPECT_TRUE(sealing.readPhoto(dir / "photo", photo.size(), blob).ok());
        return std::move(sealing).seal(std::move(blob));
    };
    for (const Data& photo : {goldenPhoto(), Data{0x42}, Data{}}) {
        const VC::Sealed expected = sealFor(keys, photo, goldenFixed());
        for (const VC::Sealed& sealed : {inPlace(photo), fromFile(photo)}) {
            EXPECT_EQ(sealed.blob, Data(expected.blob.begin(), expected.blob.end())) << photo.size() << " bytes";
            EXPECT_EQ(sealed.headerJSON, expected.headerJSON);
            EXPECT_EQ(sealed.keyIDs, expected.keyIDs);
        }
    }
    // A file past the bound, or gone, leaves nothing to seal.
    VC::InPlaceSeal refusing(goldenMeta(), keys, goldenPhotoID(), goldenEventID(), goldenFixed());
    platform::Buffer none;
    ASSERT_TRUE(platform::writeFileAtomically(dir / "photo", Data{1, 2}).ok());
    EXPECT_EQ(refusing.readPhoto(dir / "photo", 1, none).status.code, EFBIG);
    EXPECT_TRUE(refusing.readPhoto(dir / "gone", 1, none).missing());
    EXPECT_EQ(none.size(), refusing.photoOffset());

    VC::InPlaceSeal sealing(goldenMeta(), keys, goldenPhotoID(), goldenEventID(), goldenFixed());
    EXPECT_THROW(std::move(sealing).seal(platform::Buffer(sealing.blobSize(0) - 1)), std::invalid_argument);
    EXPECT_NO_THROW(std::move(sealing).seal(platform::Buffer(sealing.blobSize(0))));
    // A second photo under the same key and nonce would give both away.
    EXPECT_THROW(std::move(sealing).seal(platform::Buffer(sealing.blobSize(0))), std::logic_error);
}

TEST(VaultCrypto, PartlyFixedValuesServeOnlyTheirSlots) {
    const auto keys = publicKeysOf({keyOf(1), keyOf(2), keyOf(3)});
    VC::Fixed fixed;
    fixed.ephemeral = {keyOf(0x33)};
    fixed.wrapNonces = {counting<12>(0xC0)};
    const platform::Json h = header(sealFor(keys, goldenPhoto(), fixed));
    const auto& r = h["recipients"];
    EXPECT_EQ(r[0]["epk"], VC::base64URLEncode(keyOf(0x33).publicKey().x963()));
    EXPECT_EQ(r[0]["iv"], VC::base64URLEncode(counting<12>(0xC0)));
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_NE(r[i]["epk"], r[0]["epk"]);
        EXPECT_NE(r[i]["iv"], r[0]["iv"]);
    }
    // Unfixed seals of the same inputs differ.
    EXPECT_NE(sealFor(keys).blob, sealFor(keys).blob);
}

TEST(VaultCrypto, EveryFailedRandomDrawFailsTheSeal) {
    const auto keys = publicKeysOf({keyOf(1), keyOf(2)});
    // Content key, photo nonce, meta nonce, then an ephemeral key and a wrap nonce per recipient.
    const std::size_t draws = 3 + 2 * keys.size();
    for (std::size_t allowed = 0; allowed < draws; ++allowed) {
        crypto::ScopedRandomFailure failure(allowed);
        EXPECT_THROW(sealFor(keys), crypto::CryptoError) << "draw " << allowed << " failed";
        EXPECT_EQ(failure.drawsAttempted(), allowed + 1);
    }
    crypto::ScopedRandomFailure failure(draws);
    EXPECT_NO_THROW(sealFor(keys));
    EXPECT_EQ(failure.drawsAttempted(), draws);
}
