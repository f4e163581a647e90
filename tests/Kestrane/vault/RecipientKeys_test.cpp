#include "Kestrane/vault/RecipientKeys.h"

#include <gtest/gtest.h>

#include <optional>

namespace VC = vestagon::VaultCrypto;
using platform::Data;

namespace {

// The generator of P-256: a valid public key whose ids were computed by a second implementation.
const std::string generatorText =
    "BGsX0fLhLEJH-Lzm5WOkQPJ3A32BLeszoPShOUXYmMKWT-NC4v4af5uO5-tKfA-eFivOM1drMV7Oy7ZAaDe_UfU";

Data generator() { return *VC::base64URLDecode(generatorText); }

}  // namespace

TEST(RecipientKeys, Base64URLDecodeAcceptsOnlyTheUnpaddedURLAlphabet) {
    struct Case {
        std::string text;
        std::optional<Data> expected;
    };
    const Case cases[] = {
        {"", Data{}},
        {"A", std::nullopt},
        {"AB", Data{0x00}},
        {"ABC", Data{0x00, 0x10}},
        {"ABCD", Data{0x00, 0x10, 0x83}},
        {"ABCDE", std::nullopt},  // length 1 modulo 4
        {"-_8", Data{0xfb, 0xff}},
        {"+/8=", std::nullopt},  // the same bytes in standard base64
        {"-_8=", std::nullopt},
        {"AB==", std::nullopt},
        {"=", std::nullopt},
        {"AB+C", std::nullopt},
        {"AB/C", std::nullopt},
        {"AB C", std::nullopt},
        {"ABCD\n", std::nullopt},
        {"\tABC", std::nullopt},
        {"ABC\xC3\xA9", std::nullopt},  // non-ASCII
        {std::string("AB\0C", 4), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VC::base64URLDecode(c.text), c.expected) << "text: \"" << c.text << "\"";
    }
}

TEST(RecipientKeys, Base64URLRoundTripsAKey) {
    const Data key = generator();
    ASSERT_EQ(key.size(), 65u);
    EXPECT_EQ(generatorText.size(), 87u);
    EXPECT_EQ(VC::base64URLEncode(key), generatorText);
    EXPECT_EQ(VC::base64URLEncode(Data(12, 0xff)).size(), 16u);
    EXPECT_EQ(VC::base64URLEncode(Data(48, 0xfe)).size(), 64u);
}

TEST(RecipientKeys, RecipientKeyAcceptsOnlyUncompressedPointsOnTheCurve) {
    const Data good = generator();
    EXPECT_EQ(VC::recipientKey(good).x963(), good);

    auto with = [&](auto change) {
        Data d = good;
        change(d);
        return d;
    };
    struct Case {
        const char* name;
        Data bytes;
    };
    const Case bad[] = {
        {"empty", {}},
        {"64 bytes", Data(good.begin(), good.end() - 1)},
        {"66 bytes", with([](Data& d) { d.push_back(0); })},
        {"64 bytes without the prefix", Data(good.begin() + 1, good.end())},
        {"compressed, 33 bytes", with([](Data& d) {
             d.resize(33);
             d[0] = 0x03;
         })},
        {"prefix 0x02", with([](Data& d) { d[0] = 0x02; })},
        {"prefix 0x03", with([](Data& d) { d[0] = 0x03; })},
        {"prefix 0x00", with([](Data& d) { d[0] = 0x00; })},
        {"off the curve", with([](Data& d) { d[64] ^= 0x01; })},
        {"all zero after the prefix", with([](Data& d) { std::fill(d.begin() + 1, d.end(), 0); })},
    };
    for (const auto& c : bad) {
        try {
            VC::recipientKey(c.bytes);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const VC::Error& e) {
            EXPECT_EQ(e.failure(), VC::Failure::badKey) << c.name;
        }
    }
}

TEST(RecipientKeys, KeyAndOrganisationIDs) {
    struct Case {
        Data bytes;
        std::string keyID, orgID;
    };
    const Case cases[] = {
        {generator(), "aYvqY9xEo0RmP_FC", "HZPQfUkXTfgdBN34_-J2wK"},
        {{}, "47DEQpj8HBSa-_TI", "Tu9xv0qadm5p15fI_dbOjl"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VC::keyID(c.bytes), c.keyID);
        EXPECT_EQ(VC::orgID(c.bytes), c.orgID);
    }
    // The label hashed in front keeps the two ids of one key apart.
    EXPECT_NE(VC::orgID(generator()).substr(0, 16), VC::keyID(generator()));
}
