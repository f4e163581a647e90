// Opens sealed blobs with the independent WebCrypto reader (Node.js), as the vault's browser side would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/foundation/Json.h"
#include "tests/Kestrane/vault/GoldenSeal.h"
#include "tests/Kestrane/vault/NodeOpener.h"
#include "tests/support/TempDir.h"

using namespace vaulttest;

namespace {

void writeFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeKeys(const fs::path& path, const std::vector<crypto::P256PrivateKey>& keys) {
    platform::Json list = platform::Json::array();
    for (const auto& k : keys) {
        list.push_back(
            {{"d", VC::base64URLEncode(k.rawRepresentation())}, {"x963", VC::base64URLEncode(k.publicKey().x963())}});
    }
    std::ofstream(path) << platform::Json{{"keys", list}}.dump();
}

class VaultOpener : public ::testing::Test {
protected:
    void SetUp() override {
        node_ = findNode();
        if (!node_) GTEST_SKIP() << "node is not installed: the independent WebCrypto opener cannot run";
    }

    /// What the opener makes of `blob` with each of `keys`.
    platform::Json open(std::span<const std::uint8_t> blob, const std::vector<crypto::P256PrivateKey>& keys) {
        writeFile(dir_ / "item.blob", blob);
        writeKeys(dir_ / "keys.json", keys);
        Outcome outcome = runNode(
            *node_, {openerScript().string(), (dir_ / "item.blob").string(), (dir_ / "keys.json").string()});
        EXPECT_EQ(outcome.status, 0) << outcome.out;
        if (outcome.status != 0) return {};
        return platform::Json::parse(outcome.out);
    }

    std::optional<fs::path> node_;
    testsupport::TempDir dir_;
};

}  // namespace

TEST_F(VaultOpener, OpensTheGoldenBlobForEachRecipient) {
    std::ifstream in(fixturePath("golden-seal.blob"), std::ios::binary);
    const Data golden(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(golden.empty());

    const platform::Json result = open(golden, goldenRecipientKeys());
    ASSERT_EQ(result["opened"].size(), 2u);
    for (const auto& opened : result["opened"]) {
        ASSERT_TRUE(opened["ok"].get<bool>()) << opened.dump();
        EXPECT_EQ(opened["meta"].get<std::string>(), platform::stringFrom(VC::metaJSON(goldenMeta())));
        EXPECT_EQ(VC::base64URLDecode(opened["photo"].get<std::string>()), goldenPhoto());
    }
    EXPECT_EQ(result["header"]["photoId"], "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
}

TEST_F(VaultOpener, OpensARandomSealAndRefusesOutsiders) {
    std::vector<crypto::P256PrivateKey> recipients;
    for (int i = 0; i < 3; ++i) recipients.push_back(*crypto::P256PrivateKey::generate());
    const Data photo = *crypto::randomBytes(200'000);
    VC::Meta meta = goldenMeta();
    meta.mime = "video/mp4";
    meta.place = "東京";

    const VC::Sealed sealed = VC::seal(photo, meta, publicKeysOf(recipients), platform::UUID::random(),
                                       platform::UUID::random(), {});
    auto keys = recipients;
    keys.push_back(*crypto::P256PrivateKey::generate());  // not a recipient
    const platform::Json result = open(sealed.blob, keys);
    ASSERT_EQ(result["opened"].size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& opened = result["opened"][i];
        ASSERT_TRUE(opened["ok"].get<bool>()) << opened.dump();
        EXPECT_EQ(opened["kid"], sealed.keyIDs[i]);
        EXPECT_EQ(opened["meta"].get<std::string>(), platform::stringFrom(VC::metaJSON(meta)));
        EXPECT_EQ(VC::base64URLDecode(opened["photo"].get<std::string>()), photo);
    }
    EXPECT_FALSE(result["opened"][3]["ok"].get<bool>());
}

TEST_F(VaultOpener, ATamperedBlobDoesNotOpen) {
    const auto keys = goldenRecipientKeys();
    VC::Sealed sealed = goldenSeal();
    sealed.blob.back() ^= 1;  // the photo's tag
    const platform::Json result = open(sealed.blob, {keys[0]});
    ASSERT_EQ(result["opened"].size(), 1u);
    EXPECT_FALSE(result["opened"][0]["ok"].get<bool>());
}
