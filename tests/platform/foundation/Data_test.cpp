#include <gtest/gtest.h>

#include "platform/foundation/Data.h"

using namespace platform;

namespace {

TEST(Base64, StandardVectorsRoundTrip) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(std::string_view(plain)), encoded);
        auto decoded = base64Decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(stringFrom(*decoded), plain);
    }
    Data all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    auto text = base64Encode(all);
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    EXPECT_EQ(base64Decode(text), all);
}

TEST(Base64, RejectsBadInput) {
    const char* bad[] = {"Zg", "Zg=", "Zm9v!A==", "Zm9v\nYmFy", "Zm=v", "Z===", "====", "Zm9-", "Zm9_", " Zm9v"};
    for (const char* text : bad) EXPECT_FALSE(base64Decode(text)) << text;
}

TEST(SecureWipe, ZeroesAndEmpties) {
    Data secret = dataFrom("1234");
    secureWipe(secret);
    EXPECT_TRUE(secret.empty());
    std::string text = "a longer secret answer than fits inline";
    const char* buffer = text.data();
    std::size_t size = text.size();
    secureWipe(text);
    EXPECT_TRUE(text.empty());
    for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(buffer[i], 0);
}

}  // namespace
