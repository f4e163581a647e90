// The unlock log: 30 calendar days and 2,000 entries, one entry per unlock, the owner's own unlocks only
// when chosen, a strict file that is kept aside before it is written over.
#include "Kestrane/extras/UnlockLog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/Kestrane/extras/ExtrasFixtures.h"
#include "tests/support/TempDir.h"

using namespace vestagon;
using extrastest::contents;
using extrastest::put;
using platform::Date;
using platform::UUID;
using Outcome = UnlockLogEntry::Outcome;
namespace fs = std::filesystem;

namespace {

// 2026-04-15 12:00 in Berlin (summer time); 30 calendar days before is 2026-03-16 12:00 (winter time).
const Date kNow = Date::fromSince1970(1776247200);
const Date kCutoff = Date::fromSince1970(1773658800);
constexpr char kZone[] = "Europe/Berlin";

class UnlockLogTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path file = dir / "unlock-log.json";
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");

    std::unique_ptr<UnlockLog> makeLog() {
        return std::make_unique<UnlockLog>(
            file, defaults, [] { return kNow; }, kZone);
    }
    static UnlockLogEntry entry(Date at, Outcome outcome = Outcome::unconfirmed) {
        return {UUID::random(), at, outcome, 0};
    }
};

TEST_F(UnlockLogTest, TrimKeepsThirtyCalendarDaysAcrossADaylightSavingChange) {
    EXPECT_NE(kNow.since(kCutoff), 2592000.0) << "the fixture spans a change";
    auto atCutoff = entry(kCutoff);
    auto secondOlder = entry(kCutoff.adding(-1));
    auto fixedRuleWouldKeep = entry(kNow.adding(-2590000));  // inside 2,592,000 s, outside 30 calendar days
    auto future = entry(kNow.adding(60));
    auto newest = entry(kNow);
    auto kept = UnlockLog::trim({atCutoff, secondOlder, fixedRuleWouldKeep, newest, future}, kNow, kZone);
    EXPECT_EQ(kept, (std::vector<UnlockLogEntry>{future, newest, atCutoff}));
}

TEST_F(UnlockLogTest, RecordsFollowTheOwnersChoiceAndReplaceById) {
    auto log = makeLog();
    auto id = UUID::random();
    Date at = kNow.adding(-100);

    // Off: a confirmed unlock with no entry writes nothing.
    log->record(id, at, Outcome::confirmed, 0);
    EXPECT_FALSE(fs::exists(file));
    // A later record of the same unlock replaces the earlier one.
    log->record(id, at, Outcome::unconfirmed, 0);
    log->record(id, at, Outcome::wrongPIN, 2);
    EXPECT_EQ(log->entries.get(), (std::vector<UnlockLogEntry>{{id, at, Outcome::wrongPIN, 2}}));
    // Off: proving it removes the entry, and the file is rewritten.
    log->record(id, at, Outcome::confirmed, 2);
    EXPECT_TRUE(log->entries.get().empty());
    EXPECT_EQ(contents(file), "[]");

    // On: the confirmed record replaces the unconfirmed one and keeps the given date.
    log->setIncludeOwn(true);
    EXPECT_TRUE(defaults->boolForKey("unlockLog.includeOwn"));
    log->record(id, at, Outcome::unconfirmed, 0);
    log->record(id, at, Outcome::confirmed, 0);
    EXPECT_EQ(log->entries.get(), (std::vector<UnlockLogEntry>{{id, at, Outcome::confirmed, 0}}));
    // Turning it off keeps what is there.
    log->setIncludeOwn(false);
    EXPECT_EQ(log->entries.get().size(), 1u);
    EXPECT_EQ(UnlockLog::decode(contents(file)), log->entries.get());

    // An unlock 31 days old is trimmed at once; the file is still rewritten.
    fs::remove(file);
    log->record(UUID::random(), kNow.adding(-31 * 86400.0), Outcome::unconfirmed, 0);
    EXPECT_EQ(log->entries.get().size(), 1u);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(UnlockLogTest, TheTwoThousandAndFirstEntryDropsTheOldest) {
    std::vector<UnlockLogEntry> full;
    for (int i = 0; i < 2000; ++i) full.push_back(entry(kNow.adding(-i * 60.0)));
    put(file, UnlockLog::encode(full));
    auto log = makeLog();
    ASSERT_EQ(log->entries.get().size(), 2000u);
    auto newer = UUID::random();
    log->record(newer, kNow.adding(1), Outcome::unconfirmed, 0);
    ASSERT_EQ(log->entries.get().size(), 2000u);
    EXPECT_EQ(log->entries.get().front().id, newer);
    EXPECT_EQ(log->entries.get().back().id, full[1998].id);
}

TEST_F(UnlockLogTest, RecordingManyAtOnceLeavesWhatRecordingEachWould) {
    std::vector<UnlockLogEntry> kept;
    for (int i = 0; i < 10; ++i) kept.push_back(entry(kNow.adding(-i * 60.0 - 30)));
    put(file, UnlockLog::encode(kept));
    auto replaced = kept[5].id;
    std::vector<UnlockLogEntry> lines{{replaced, kept[5].at, Outcome::wrongPIN, 3}, entry(kNow, Outcome::confirmed)};
    for (int i = 0; i < 4; ++i) lines.push_back(entry(kNow.adding(-i * 60.0)));
    lines.push_back(entry(kNow.adding(-31 * 86400.0)));  // trimmed at once
    auto twice = UUID::random();
    lines.push_back({twice, kNow.adding(-7), Outcome::unconfirmed, 0});
    lines.push_back({twice, kNow.adding(-7), Outcome::wrongPIN, 1});

    auto oneByOne = makeLog();
    for (const auto& line : lines) oneByOne->record(line.id, line.at, line.outcome, line.wrongTries);
    const auto expected = oneByOne->entries.get();
    put(file, UnlockLog::encode(kept));
    auto together = makeLog();
    together->recordAll(lines);
    EXPECT_EQ(together->entries.get(), expected);
    EXPECT_EQ(together->entries.get().size(), 15u);
    EXPECT_EQ(UnlockLog::decode(contents(file)), expected);
}

// More lines at once than the log keeps, some for the same unlock: the newest 2,000 unlocks stay, each as its
// last line says.
TEST_F(UnlockLogTest, RecordingMoreThanTheLogKeepsAtOnceKeepsTheNewestByTheirLastLines) {
    const auto earlier = entry(kNow.adding(-3600));
    put(file, UnlockLog::encode({earlier}));
    std::vector<UnlockLogEntry> lines;
    for (int i = 0; i < 2100; ++i) lines.push_back(entry(kNow.adding(-i)));
    const auto replaced = lines[10], own = lines[20], movedUp = lines[2050];
    lines.push_back({replaced.id, replaced.at, Outcome::wrongPIN, 2});
    lines.push_back({own.id, own.at, Outcome::confirmed, 0});
    lines.push_back({movedUp.id, kNow.adding(5), Outcome::unconfirmed, 0});
    lines.push_back({earlier.id, earlier.at, Outcome::confirmed, 0});

    auto log = makeLog();
    log->recordAll(lines);
    std::vector<UnlockLogEntry> expected{lines[2102]};
    for (int i = 0; i < 2000; ++i)
        if (i != 20) expected.push_back(i == 10 ? lines[2100] : lines[static_cast<std::size_t>(i)]);
    ASSERT_EQ(expected.size(), UnlockLog::mostEntries);
    EXPECT_EQ(log->entries.get(), expected);
    EXPECT_EQ(UnlockLog::decode(contents(file)), expected);
}

TEST_F(UnlockLogTest, PruneWritesOnlyWhenSomethingChanged) {
    put(file, UnlockLog::encode({entry(kNow.adding(-10)), entry(kNow.adding(-40 * 86400.0))}));
    auto log = makeLog();
    EXPECT_EQ(log->entries.get().size(), 1u);
    EXPECT_EQ(UnlockLog::decode(contents(file))->size(), 2u) << "loading writes nothing";
    log->prune();
    EXPECT_EQ(UnlockLog::decode(contents(file))->size(), 2u) << "already trimmed in memory";
    log->entries.set({});
    ASSERT_TRUE(log->save());
    EXPECT_EQ(contents(file), "[]");
}

TEST_F(UnlockLogTest, TheFileIsReadStrictlyAndKeptAsideBeforeItIsWrittenOver) {
    const std::string id = UUID::random().uuidString();
    struct Case {
        const char* name;
        std::string text;
        std::size_t loaded;
        bool keptAside;
    } cases[] = {
        {"an extra key", R"([{"id":")" + id + R"(","at":797947200,"outcome":"wrong-pin","wrongTries":1,"x":0}])", 1,
         false},
        {"an unknown outcome", R"([{"id":")" + id + R"(","at":797947200,"outcome":"maybe","wrongTries":0}])", 0, true},
        {"a missing key", R"([{"id":")" + id + R"(","at":797947200,"outcome":"confirmed"}])", 0, true},
        {"a date as text", R"([{"id":")" + id + R"(","at":"797947200","outcome":"confirmed","wrongTries":0}])", 0,
         true},
        {"not JSON", "[{", 0, true},
    };
    for (const auto& c : cases) {
        put(file, c.text);
        auto log = makeLog();
        EXPECT_EQ(log->entries.get().size(), c.loaded) << c.name;
        log->record(UUID::random(), kNow, Outcome::unconfirmed, 0);
        EXPECT_EQ(UnlockLog::decode(contents(file))->size(), c.loaded + 1) << c.name;
        std::size_t aside = 0;
        for (const auto& f : fs::directory_iterator(dir.path())) {
            if (!f.path().filename().string().starts_with("unlock-log.unreadable-")) continue;
            ++aside;
            EXPECT_EQ(contents(f.path()), c.text) << c.name;
            fs::remove(f.path());
        }
        EXPECT_EQ(aside, c.keptAside ? 1u : 0u) << c.name;
    }
}

TEST_F(UnlockLogTest, ALogWithoutAFileWorksInMemory) {
    UnlockLog log(
        std::nullopt, nullptr, [] { return kNow; }, kZone);
    log.record(UUID::random(), kNow, Outcome::unconfirmed, 0);
    EXPECT_EQ(log.entries.get().size(), 1u);
    EXPECT_FALSE(log.includeOwn.get());
}

}  // namespace
