// What's New: version arithmetic, which sheet is due for a running version and a seen record, and the
// stored record.
#include <gtest/gtest.h>

#include "Kestrane/upkeep/WhatsNewCenter.h"
#include "tests/support/TempDir.h"

namespace vestagon {
namespace {

using Kind = WhatsNew::Sheet::Kind;
using Seen = WhatsNew::Seen;

std::vector<std::string> ids(const std::optional<WhatsNew::Sheet>& sheet) {
    std::vector<std::string> out;
    if (sheet)
        for (const auto& item : sheet->items) out.push_back(item.id);
    return out;
}

TEST(WhatsNewTest, VersionArithmetic) {
    EXPECT_EQ(WhatsNew::versionParts("1.5b2"), (std::vector<long long>{1, 5}));
    EXPECT_EQ(WhatsNew::versionParts("1..2"), (std::vector<long long>{1, 2}));
    EXPECT_EQ(WhatsNew::versionParts("x.3"), (std::vector<long long>{0, 3}));
    EXPECT_TRUE(WhatsNew::versionParts("").empty());
    struct Case {
        const char *a, *b;
        int compare;
        bool sameLine;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1, false},  {"2", "2.0.0", 0, true},    {"1", "1.0.7", -1, true},
        {"1.5", "1.5.3", -1, true}, {"1.5", "1.4.9", 1, false}, {"0", "1.2", -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WhatsNew::compareVersions(c.a, c.b), c.compare) << c.a << " " << c.b;
        EXPECT_EQ(WhatsNew::sameLine(c.a, c.b), c.sameLine) << c.a << " " << c.b;
    }
}

TEST(WhatsNewTest, TheSheetDueForARunningVersionAndWhatWasSeen) {
    using F = DripFeature;
    const std::vector<std::string> release15{"fullWindowDefault", "checkIn", "schedule", "unlockLog", "quitCheck"};
    std::vector<std::string> since12{"fullWindow", "clipFits"};
    since12.insert(since12.end(), release15.begin(), release15.end());
    struct Case {
        const char* name;
        std::string running;
        Seen seen;
        std::set<DripFeature> features;
        std::optional<Kind> kind;
        std::vector<std::string> items;
        Seen after;
    };
    const Case cases[] = {
        {"a first install of 1.5.2", "1.5.2", {}, {F::watched, F::backstop}, Kind::version, release15, {"1.5.2", {}}},
        {"an update from 1.2", "1.5", {"1.2", {}}, {}, Kind::version, since12, {"1.5", {}}},
        {"a first install of 1.2.1", "1.2.1", {}, {}, Kind::version, {"updates", "startAtLogin"}, {"1.2.1", {}}},
        {"a feature switched on later",
         "1.5",
         {"1.5", {}},
         {F::tripwires},
         Kind::newFeatures,
         {"tripwires"},
         {"1.5", {F::tripwires}}},
        {"nothing new", "1.5", {"1.5", {F::tripwires}}, {F::tripwires}, std::nullopt, {}, {}},
        {"a downgrade", "1.5", {"1.6", {}}, {F::backstop}, Kind::newFeatures, {"backstop"}, {"1.6", {F::backstop}}},
        {"no version", "0", {}, {F::watched}, std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        auto sheet = WhatsNew::dueSheet(c.running, c.seen, c.features, true);
        EXPECT_EQ(sheet ? std::optional<Kind>(sheet->kind) : std::nullopt, c.kind) << c.name;
        EXPECT_EQ(ids(sheet), c.items) << c.name;
        if (!sheet) continue;
        EXPECT_EQ(sheet->version, c.running) << c.name;
        EXPECT_EQ(c.seen.adding(*sheet), c.after) << c.name;
    }
    // Once announced, a feature is not offered again; features on at a first install come after its sheet.
    EXPECT_FALSE(WhatsNew::dueSheet("1.5", {"1.5", {DripFeature::tripwires}}, {DripFeature::tripwires}, true));
    EXPECT_EQ(ids(WhatsNew::dueSheet("1.5.2", {"1.5.2", {}}, {DripFeature::watched, DripFeature::backstop}, true)),
              (std::vector<std::string>{"watched", "backstop"}));
    // The menu's sheet ignores the record; "updates" needs a self-updating build.
    EXPECT_EQ(ids(WhatsNew::versionSheet("1.2.1", {}, true)), (std::vector<std::string>{"updates", "startAtLogin"}));
    EXPECT_EQ(ids(WhatsNew::versionSheet("1.2.1", {}, false)), (std::vector<std::string>{"startAtLogin"}));
    EXPECT_FALSE(WhatsNew::versionSheet("1.3", {}, true)) << "1.3 is its own line";
}

TEST(WhatsNewTest, TheSeenRecordIsReadStrictlyAndKeptInTheDefaults) {
    struct Case {
        const char* json;
        std::optional<Seen> seen;
    };
    const Case cases[] = {
        {R"({"version":"1.5","announced":["watched","backstop"]})",
         Seen{"1.5", {DripFeature::watched, DripFeature::backstop}}},
        {R"({"version":null,"announced":[]})", Seen{}},
        {R"({"announced":[]})", Seen{}},
        {R"({"version":"1.5"})", std::nullopt},
        {R"({"version":"1.5","announced":["watched","x"]})", std::nullopt},
        {R"({"version":15,"announced":[]})", std::nullopt},
        {"[]", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Seen::fromJson(c.json), c.seen) << c.json;
    EXPECT_EQ(Seen({"1.5", {DripFeature::watched}}).json(), R"({"version":"1.5","announced":["watched"]})");
    EXPECT_EQ(Seen{}.json(), R"({"announced":[]})");

    testsupport::TempDir dir;
    auto defaults = platform::Defaults::atPath(dir / "standard.json");
    WhatsNewCenter center(defaults);
    EXPECT_EQ(center.seen(), Seen{});
    (void)defaults->setData(WhatsNewCenter::seenKey, platform::dataFrom("{\"version\":\"9\"}"));
    EXPECT_EQ(center.seen(), Seen{}) << "unreadable reads as nothing seen";
    center.markShown(*WhatsNew::versionSheet("1.5", {}, true));
    EXPECT_EQ(center.seen(), (Seen{"1.5", {}}));
    EXPECT_EQ(WhatsNew::placeFrom("silenced"), WhatsNew::Place::silenced);
    EXPECT_FALSE(WhatsNew::placeFrom("Silenced"));
}

}  // namespace
}  // namespace vestagon
