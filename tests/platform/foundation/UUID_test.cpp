#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

#include "platform/foundation/UUID.h"
#include "tests/support/CraftedCollisions.h"

using platform::UUID;

namespace {

TEST(UUIDText, ParsesEitherCaseAndWritesBothForms) {
    struct Case {
        const char* input;
        const char* upper;
    };
    const Case cases[] = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"e621E1F8-c36C-495a-93Fc-0C247a3E6e5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
    };
    for (const auto& c : cases) {
        auto id = UUID::parse(c.input);
        ASSERT_TRUE(id) << c.input;
        EXPECT_EQ(id->uuidString(), c.upper);
        std::string lower = c.upper;
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(id->lowercased(), lower);
    }
    EXPECT_EQ(UUID::parse(cases[0].input), UUID::parse(cases[1].input));
}

TEST(UUIDText, RefusesOtherForms) {
    const char* bad[] = {
        "",
        "E621E1F8C36C495A93FC0C247A3E6E5F",
        "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF",
        "E621E1F8-C36C-495A-93FC+0C247A3E6E5F",
        "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
        " E621E1F8-C36C-495A-93FC-0C247A3E6E5",
    };
    for (const char* text : bad) EXPECT_FALSE(UUID::parse(text)) << text;
}

TEST(UUIDRandom, IsVersion4AndDistinct) {
    std::unordered_set<UUID> seen;
    for (int i = 0; i < 200; ++i) {
        UUID id = UUID::random();
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        EXPECT_EQ(id.uuidString()[14], '4');
        EXPECT_TRUE(seen.insert(id).second);
        EXPECT_EQ(UUID::parse(id.lowercased()), id);
    }
}

// Ids crafted to share one value of a hash linear in the id, as state.json may hold them: a table of them
// under that hash compares each new id with every one before it.
TEST(UUIDHash, IdsCraftedToShareOneUnkeyedHashFillATableInTheTimeOfOrdinaryOnes) {
    const std::size_t n = 10'000;
    auto secondsOf = [](const std::vector<UUID>& ids) {
        return testsupport::leastThreadSeconds(3, [&] {
            std::unordered_set<UUID> table(ids.begin(), ids.end());
            ASSERT_EQ(table.size(), ids.size());
        });
    };
    // Linear, the two take about the same; the bound is loose enough for a busy machine and the sanitizers.
    const double ordinary = secondsOf(testsupport::ordinaryIds(n));
    EXPECT_LT(secondsOf(testsupport::idsSharingOneHash(n)), 4 * ordinary) << ordinary << " s for ordinary ids";
}

}  // namespace
