// The vault's text rules: task descriptions, blob names and their clean-up, problem sentences, the
// security-teams phrase, invite codes and the set-up address check.
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "Kestrane/vault/UploadDescription.h"
#include "Kestrane/vault/VaultProblems.h"
#include "tests/Kestrane/vault/WebVaultTestBed.h"

namespace vestagon {

namespace {

const auto unlock = *platform::UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

}  // namespace

TEST(UploadDescriptionTest, ADescriptionReadsBackOnlyWhenItNamesAKeyAndAFile) {
    EXPECT_EQ(UploadDescription::write({unlock, 3}, "/run/v/vault-X.blob"),
              "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|3|/run/v/vault-X.blob");
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::int64_t> index;
        std::string path;
    };
    const Case cases[] = {
        {"written form", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|3|/t/a.blob", 3, "/t/a.blob"},
        {"lower-case id, negative index", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f|-2|/t/a.blob", -2, "/t/a.blob"},
        {"plus sign", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|+7|/t", 7, "/t"},
        {"bar in the path", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|1|/t/a|b", 1, "/t/a|b"},
        {"path starting with a bar", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|1||t", 1, "|t"},
        {"leading bar", "|E621E1F8-C36C-495A-93FC-0C247A3E6E5F|1|/t", 1, "/t"},
        {"empty piece before the second cut", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F||1|/t", 1, "/t"},
        {"largest index", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|9223372036854775807|/t", INT64_MAX, "/t"},
        {"none", std::nullopt, std::nullopt, ""},
        {"no bar", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", std::nullopt, ""},
        {"ends after the second bar", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|1|", std::nullopt, ""},
        {"id without dashes", "E621E1F8C36C495A93FC0C247A3E6E5F|1|/t", std::nullopt, ""},
        {"index with a space", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F| 1|/t", std::nullopt, ""},
        {"index too large", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|9223372036854775808|/t", std::nullopt, ""},
        {"sign only", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|-|/t", std::nullopt, ""},
        {"two signs", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|+-1|/t", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        auto read = UploadDescription::read(c.text);
        ASSERT_EQ(read.has_value(), c.index.has_value()) << c.name;
        if (!read) continue;
        EXPECT_EQ(read->first, (WebVaultPhotoKey{unlock, *c.index})) << c.name;
        EXPECT_EQ(read->second, std::filesystem::path(c.path)) << c.name;
    }
}

TEST(UploadDescriptionTest, OnlyBlobsDirectlyInTheFolderAreOurs) {
    const std::filesystem::path folder = "/run/user/1/Vestagon";
    const std::string name = "vault-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.blob";
    EXPECT_TRUE(UploadDescription::isBlobName(UploadDescription::newBlobName()));
    EXPECT_TRUE(UploadDescription::isOwnBlob(folder / name, folder));
    EXPECT_FALSE(UploadDescription::isOwnBlob(folder / "sub" / name, folder));
    EXPECT_FALSE(UploadDescription::isOwnBlob(folder / ".." / name, folder));
    EXPECT_FALSE(UploadDescription::isOwnBlob("/home/owner/" + name, folder));
    EXPECT_FALSE(UploadDescription::isOwnBlob(folder / "state.json", folder));
    EXPECT_FALSE(UploadDescription::isOwnBlob(folder / "vault-x.blob", folder));
}

TEST(UploadDescriptionTest, StaleBlobsGoAfterADayAndNothingElseDoes) {
    testsupport::TempDir dir;
    const double now = platform::Date::now().since1970();
    auto make = [&](const std::string& name, double age) {
        std::ofstream(dir / name) << "x";
        struct timespec times[2];
        for (auto& t : times) {
            t.tv_sec = static_cast<time_t>(now - age);
            t.tv_nsec = 0;
        }
        ::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
    };
    make("vault-A.blob", 86'402);
    make("vault-B.blob", 86'300);
    make("vault-C.tmp", 200'000);
    make("old-vault-D.blob", 200'000);
    EXPECT_EQ(UploadDescription::removeStaleBlobs(dir.path(), platform::Date::fromSince1970(now)), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "vault-A.blob"));
    for (const char* kept : {"vault-B.blob", "vault-C.tmp", "old-vault-D.blob"})
        EXPECT_TRUE(std::filesystem::exists(dir / kept)) << kept;
    EXPECT_EQ(UploadDescription::removeStaleBlobs(dir / "missing", platform::Date::fromSince1970(now)), 0);
}

TEST(VaultProblemsTest, TheErrorCodeComesBeforeTheStatus) {
    auto error = [](const char* code) { return platform::dataFrom(std::string(R"({"error":")") + code + "\"}"); };
    struct Case {
        int status;
        std::optional<platform::Data> body;
        std::optional<std::string> name;
        std::string sentence;
    };
    const Case cases[] = {
        {0, error("invalid_code"), std::nullopt, "Couldn't reach Vestagon. Check your connection."},
        {401, error("invalid_code"), std::nullopt,
         "That code doesn't work. Check it, or ask your security team for a new one."},
        {409, error("org_full"), "Acme",
         "Acme has no free places left. Ask its security team to add one, then try again."},
        {409, error("org_full"), std::nullopt,
         "This organisation has no free places left. Ask its security team to add one, then try again."},
        {400, error("too_many_orgs"), std::nullopt,
         "This computer already shares with as many organisations as it "
         "can. Leave one first."},
        {401, error("INVALID_CODE"), std::nullopt, "Your sign-in has expired. Sign out, then sign in again."},
        {503, std::nullopt, std::nullopt, "The web vault isn't available right now. Try again in a little while."},
        {429, platform::dataFrom("<html>"), std::nullopt, "Too many tries. Wait a little, then try again."},
        {500, platform::dataFrom("not json"), std::nullopt, "Something went wrong. Try again."},
        {200, platform::dataFrom("{}"), std::nullopt, "Something went wrong. Try again."},
        {500, platform::dataFrom(R"({"error":7})"), std::nullopt, "Something went wrong. Try again."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VaultProblems::problemText(c.status, c.body, c.name), c.sentence) << c.sentence;
}

TEST(VaultProblemsTest, SecurityTeamsAreNamedInTheOrderGiven) {
    EXPECT_EQ(VaultProblems::securityTeamsPhrase({}), std::nullopt);
    EXPECT_EQ(VaultProblems::securityTeamsPhrase({"A"}), "A's security team");
    EXPECT_EQ(VaultProblems::securityTeamsPhrase({"A", "B"}), "A's and B's security teams");
    EXPECT_EQ(VaultProblems::securityTeamsPhrase({" A", "B", "C"}), " A's, B's and C's security teams");
}

TEST(WebVaultInviteCode, CleaningUpperCasesAndKeepsOnlyLettersAndNumbers) {
    struct Case {
        const char* typed;
        const char* clean;
    };
    const Case cases[] = {
        {"abcd efgh jk12", "ABCDEFGHJK12"},
        {"ABCD-EFGH-JK12", "ABCDEFGHJK12"},
        {"abcdefghjk12", "ABCDEFGHJK12"},
        {"straße", "STRASSE"},  // full upper-casing
        {"a_b.c!d€e", "ABCDE"},
        {"٣x", "٣X"},  // Arabic-Indic digit is a number
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(WebVault::cleanInviteCode(c.typed), c.clean) << c.typed;
}

class SetupLinkTest : public WebVaultTestBed {
protected:
    bool accepts(const char* service, const char* link) {
        auto c = parts();
        c.serviceURL = *platform::URL::parse(service);
        return WebVault(std::move(c)).acceptsSetupLink(link);
    }
};

TEST_F(SetupLinkTest, OnlyTheServicesOwnSetUpPageWithAFragmentIsAccepted) {
    struct Case {
        const char* service;
        const char* link;
        bool accepted;
    };
    const Case cases[] = {
        {"https://vault.test/", "https://vault.test/vault/setup#k=abc", true},
        {"https://vault.test/", "https://vault.test/vault/setup?x=1#k", true},
        {"https://vault.test/", "https://vault.test/vault/setup", false},
        {"https://vault.test/", "https://vault.test/vault/setup#", false},
        {"https://vault.test/", "https://other.test/vault/setup#k", false},
        {"https://vault.test/", "https://VAULT.test/vault/setup#k", false},
        {"https://vault.test/", "http://vault.test/vault/setup#k", false},
        {"https://vault.test/", "https://vault.test:443/vault/setup#k", false},
        {"https://vault.test/", "https://vault.test/vault/setup/more#k", false},
        {"https://vault.test/", "https://vault.test/vault#k", false},
        {"https://vault.test/", "https://vault.test/vault/setup/#k", false},
        {"https://vault.test:8443/", "https://vault.test:8443/vault/setup#k", true},
        {"http://localhost:8080/", "http://localhost:8080/vault/setup#k", true},
        {"http://localhost:8080/", "http://127.0.0.1:8080/vault/setup#k", false},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/vault/setup#k", true},
        {"https://vault.test/", "vault/setup#k", false},
        // What parsers read differently, and what is checked in one form but opened in another.
        {"https://vault.test/", "https://vault.test\\@evil.test/vault/setup#k", false},
        {"https://vault.test/", "https://vault.test\\vault/setup#k", false},
        {"https://vault.test/", "https://vault.test/vault\\setup#k", false},
        {"https://vault.test/", "https://evil.test\\@vault.test/vault/setup#k", false},
        {"https://vault.test/", "https://vault.test@evil.test/vault/setup#k", false},
        {"https://vault.test/", "https://evil.test@vault.test/vault/setup#k", false},
        {"https://vault.test/", "https://u:p@vault.test/vault/setup#k", false},
        {"https://vault.test/", "https://vault.test/vault/%73etup#k", false},
        {"https://vault.test/", "https://vault.test/vault%2Fsetup#k", false},
        {"https://vault.test/", "https://vault.test/vault/setup%23k", false},
        {"https://vault.test/", "https://vault%2Etest/vault/setup#k", true},
        {"https://vault.test/", "https://vault.test/vault/setup#k%20x", true},
        {"https://vault.test/", "https://vault.test/x/../vault/setup#k", true},
        {"http://127.0.0.1:8080/", "http://127.1:8080/vault/setup#k", true},
    };
    for (const Case& c : cases) EXPECT_EQ(accepts(c.service, c.link), c.accepted) << c.service << " " << c.link;
}

TEST_F(SetupLinkTest, TheAddressOpenedIsTheOneThatWasChecked) {
    auto c = parts();
    c.serviceURL = *platform::URL::parse("http://127.0.0.1:8080/");
    WebVault vault(std::move(c));
    // Its normal form, which reads back as itself: what the browser gets is what passed the checks.
    auto opened = vault.setupAddress("http://127.1:8080/a/../vault/setup#k=s");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->absoluteString(), "http://127.0.0.1:8080/vault/setup#k=s");
    EXPECT_EQ(platform::URL::parse(opened->absoluteString()), opened);
}

}  // namespace vestagon
