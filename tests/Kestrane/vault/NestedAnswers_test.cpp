// Every vault reader of outside text over the same answer nested 20,000 deep: refused as unreadable, never a
// crash, while the same answer nested a few levels deep is read.
#include "tests/Kestrane/vault/WebVaultTestBed.h"

#include <functional>

#include "Kestrane/vault/VaultProblems.h"

namespace vestagon {

namespace {

class NestedAnswersTest : public WebVaultTestBed {};

/// `{<members>,"deep":[[...1...]]}`, the array `levels` deep.
std::string withDeepMember(const std::string& members, int levels) {
    return "{" + members + R"(,"deep":)" + std::string(levels, '[') + "1" + std::string(levels, ']') + "}";
}

}  // namespace

TEST_F(NestedAnswersTest, AnAnswerNestedTooDeepIsUnreadableWhereverItIsRead) {
    struct Case {
        const char* name;
        std::string members;
        std::function<bool(const std::string& text)> reads;
    };
    const std::string full =
        "This organisation has no free places left. Ask its security team to add one, then try again.";
    const Case cases[] = {
        {"an error answer", R"("error":"org_full")",
         [&](const std::string& text) { return VaultProblems::problemText(409, platform::dataFrom(text)) == full; }},
        {"the keys record", R"("vault":{"keyId":"k","publicKey":"p"})",
         [](const std::string& text) { return WebVaultKeys::read(text).has_value(); }},
        {"an organisation's preview", R"("orgId":"o-1","name":"Acme")",
         [&](const std::string& text) {
             net->clearAnswers();
             net->answer("/api/vault/org/lookup", {.status = 200, .body = platform::dataFrom(text)});
             return run(vault->lookup("ABCDEFGHJK12")).first.has_value();
         }},
        {"the set-up link", R"("url":"https://vault.test/vault/setup#s3cret")",
         [&](const std::string& text) {
             net->clearAnswers();
             net->answer("/api/vault/setup-link", {.status = 200, .body = platform::dataFrom(text)});
             return run(vault->requestSetupLink()) == std::nullopt;
         }},
    };
    start();
    for (const Case& c : cases) {
        EXPECT_TRUE(c.reads(withDeepMember(c.members, 3))) << c.name;
        EXPECT_FALSE(c.reads(withDeepMember(c.members, 20'000))) << c.name;
    }
}

}  // namespace vestagon
