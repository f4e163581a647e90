// The open detector on a fake clock, fake last-used dates and fake folder listings: what counts as an
// opening, which events match which entry, missing decoys and rebuilds.
#include "Kestrane/extras/OpenDetector.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/support/CraftedCollisions.h"

using namespace vestagon;
using platform::Date;
using platform::FileEvent;
using Mode = OpenDetector::Watched::Mode;
namespace flag = platform::file_event_flag;

namespace {

const Date kNow = Date::fromSince2001(800000000);

WatchTarget target(const char* name, WatchTarget::Kind kind) {
    return {platform::UUID::random(),
            kind,
            name,
            std::nullopt,
            std::nullopt,
            std::nullopt,
            std::nullopt,
            std::nullopt,
            kNow};
}

struct Disk {
    std::map<std::string, Date> used;
    std::map<std::string, std::vector<std::string>> folders;
    std::set<std::string> present;
};

class OpenDetectorTest : public ::testing::Test {
protected:
    Disk disk;
    Date now = kNow;
    WatchTarget home = target("x", WatchTarget::Kind::folder);
    WatchTarget report = target("report.txt", WatchTarget::Kind::file);
    WatchTarget decoy = target("Salaries", WatchTarget::Kind::tripwire);

    std::unique_ptr<OpenDetector> make(std::vector<OpenDetector::Watched> watched) {
        return std::make_unique<OpenDetector>(
            std::move(watched),
            [this](const std::string& p) -> std::optional<Date> {
                auto it = disk.used.find(p);
                return it == disk.used.end() ? std::nullopt : std::optional(it->second);
            },
            [this] { return now; }, [this](const std::string& f) { return disk.folders[f]; },
            [this](const std::string& p) { return disk.present.count(p) != 0; });
    }
    std::unique_ptr<OpenDetector> standard() {
        disk.folders["/home/x"] = {"/home/x/a.odt", "/home/x/Documents"};
        disk.present = {"/home/x/a.odt", "/home/x/Documents", "/srv/report.txt", "/srv/Salaries.rtf"};
        return make({{home, "/home/x", Mode::folder, {}, {}},
                     {report, "/srv/report.txt", Mode::file, {}, {}},
                     {decoy, "/srv/Salaries.rtf", Mode::decoy, "/srv", "Salaries.rtf"}});
    }
    static std::vector<std::string> names(const OpenDetector::Result& r) {
        std::vector<std::string> out;
        for (const auto& t : r.opened) out.push_back(t.displayName);
        return out;
    }
};

TEST_F(OpenDetectorTest, AnItemCountsAsOpenedWhenItsDateMovedAndIsRecent) {
    struct Case {
        const char* name;
        std::optional<double> baselineAgo;  // seconds before now; none: no baseline
        std::optional<double> usedAgo;      // none: no date
        bool opened;
    } cases[] = {
        {"opened now, seen before", 600.0, 0.0, true},
        {"the same date again", 0.0, 0.0, false},
        {"moved by 0.0005 s only", 0.0005, 0.0, false},
        {"moved by 0.001 s", 0.001, 0.0, true},
        {"moved back", 0.0, 5.0, false},
        {"copied in two minutes old, no baseline", std::nullopt, 120.0, false},
        {"copied in 10 s old, no baseline", std::nullopt, 10.0, true},
        {"exactly 30 s old", std::nullopt, 30.0, true},
        {"dated 20 s ahead", std::nullopt, -20.0, true},
        {"no date at all", 600.0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        disk = {};
        if (c.baselineAgo) disk.used["/home/x/a.odt"] = kNow.adding(-*c.baselineAgo);
        auto d = standard();
        d->prime(nullptr);
        disk.used.erase("/home/x/a.odt");
        if (c.usedAgo) disk.used["/home/x/a.odt"] = kNow.adding(-*c.usedAgo);
        auto r = d->process({{"/home/x/a.odt", flag::itemXattrMod}});
        EXPECT_EQ(r.opened.size(), c.opened ? 1u : 0u) << c.name;
    }
}

TEST_F(OpenDetectorTest, EventsMatchTheWatchedItemOrTheItemsDirectlyInAFolder) {
    struct Case {
        const char* name;
        FileEvent event;
        std::vector<std::string> opened;
    } cases[] = {
        {"a folder item", {"/home/x/a.odt", flag::itemXattrMod}, {"x"}},
        {"a folder item with a trailing slash", {"/home/x/Documents/", flag::itemInodeMetaMod}, {"x"}},
        {"two levels below the folder", {"/home/x/Documents/b.odt", flag::itemXattrMod}, {}},
        {"the folder itself", {"/home/x", flag::itemXattrMod}, {}},
        {"the watched file", {"/srv/report.txt", flag::itemModified}, {"report.txt"}},
        {"the decoy, created", {"/srv/Salaries.rtf", flag::itemCreated}, {"Salaries"}},
        {"another file beside it", {"/srv/other.txt", flag::itemXattrMod}, {}},
        {"a flag that is no opening", {"/srv/report.txt", 0x10000}, {}},
        {"the root", {"/", flag::itemXattrMod}, {}},
    };
    for (const auto& c : cases) {
        disk = {};
        auto d = standard();
        d->prime(nullptr);
        for (auto p :
             {"/home/x/a.odt", "/home/x/Documents", "/srv/report.txt", "/srv/Salaries.rtf", "/home/x/Documents/b.odt"})
            disk.used[p] = kNow;
        EXPECT_EQ(names(d->process({c.event})), c.opened) << c.name;
    }
}

TEST_F(OpenDetectorTest, RemovalsMarkDecoysGoneAndFilesForARebuild) {
    struct Case {
        const char* name;
        FileEvent event;
        std::set<std::string> present;
        std::size_t gone;
        bool rebuild;
        std::size_t opened;
    } cases[] = {
        {"a decoy deleted", {"/srv/Salaries.rtf", flag::itemRemoved}, {}, 1, false, 0},
        {"a decoy moved away, another file in its place",
         {"/srv/Salaries.rtf", flag::itemRenamed | flag::itemCreated},
         {"/srv/Salaries.rtf"},
         0,
         false,
         1},
        {"a watched file deleted", {"/srv/report.txt", flag::itemRemoved}, {}, 0, true, 0},
        {"a folder item deleted", {"/home/x/a.odt", flag::itemRemoved}, {}, 0, false, 0},
        {"the root changed", {"/home/x", flag::rootChanged | flag::itemXattrMod}, {"/home/x"}, 0, true, 0},
    };
    for (const auto& c : cases) {
        disk = {};
        auto d = standard();
        d->prime(nullptr);
        disk.present = c.present;
        disk.used["/srv/Salaries.rtf"] = kNow;
        auto r = d->process({c.event});
        EXPECT_EQ(r.gone.size(), c.gone) << c.name;
        EXPECT_EQ(r.needsRebuild, c.rebuild) << c.name;
        EXPECT_EQ(r.opened.size(), c.opened) << c.name;
        if (c.gone) {
            EXPECT_EQ(r.gone[0].fileName, "Salaries.rtf");
        }
    }
}

TEST_F(OpenDetectorTest, ATargetIsReportedOncePerBatchAndARescanJudgesEverything) {
    auto d = standard();
    disk.folders["/home/x"] = {"/home/x/1", "/home/x/2", "/home/x/3", "/home/x/4", "/home/x/5"};
    d->prime(nullptr);
    std::vector<FileEvent> five;
    for (int i = 1; i <= 5; ++i) {
        disk.used["/home/x/" + std::to_string(i)] = kNow;
        five.push_back({"/home/x/" + std::to_string(i), flag::itemXattrMod});
    }
    EXPECT_EQ(names(d->process(five)), std::vector<std::string>{"x"});

    disk.used["/srv/report.txt"] = kNow;
    disk.used["/home/x/1"] = kNow.adding(1);
    EXPECT_EQ(names(d->process({{"/elsewhere", flag::mustScanSubDirs}})),
              (std::vector<std::string>{"x", "report.txt"}));
}

TEST_F(OpenDetectorTest, ARebuildCarriesTheBaselineOfTargetsThatStay) {
    disk.used["/srv/report.txt"] = kNow.adding(-600);
    auto first = standard();
    first->prime(nullptr);
    // Opened while the watch was being rebuilt: the new watch still finds it at the next event.
    disk.used["/srv/report.txt"] = kNow;
    auto second = standard();
    second->prime(first.get());
    EXPECT_EQ(names(second->process({{"/srv/report.txt", flag::itemXattrMod}})),
              std::vector<std::string>{"report.txt"});
    // A target new to the watch reads its baseline afresh: the same date is no opening.
    auto third = make({{target("report.txt", WatchTarget::Kind::file), "/srv/report.txt", Mode::file, {}, {}}});
    third->prime(second.get());
    EXPECT_TRUE(third->process({{"/srv/report.txt", flag::itemXattrMod}}).opened.empty());
}

TEST_F(OpenDetectorTest, StreamPathsNameEachPathOnceAndTheFirstEntryWins) {
    auto again = target("again", WatchTarget::Kind::file);
    auto d = make({{report, "/srv/report.txt", Mode::file, {}, {}},
                   {again, "/srv/report.txt", Mode::file, {}, {}},
                   {home, "/home/x", Mode::folder, {}, {}}});
    EXPECT_EQ(d->streamPaths(), (std::vector<std::string>{"/srv/report.txt", "/home/x"}));
    d->prime(nullptr);
    disk.used["/srv/report.txt"] = kNow;
    EXPECT_EQ(names(d->process({{"/srv/report.txt", flag::itemXattrMod}})), std::vector<std::string>{"report.txt"});
}

// Names anyone who may write in a watched folder can choose so that the paths share one value of the standard
// library's string hash: under that fixed hash the baseline compares each path with every one before it.
TEST_F(OpenDetectorTest, NamesCraftedToShareOneStringHashArePrimedInTheTimeOfOrdinaryOnes) {
    const std::size_t n = 10'000;
    const std::string folder = "/home/x/Downloads";
    auto secondsOf = [&](const std::vector<std::string>& names) {
        auto& listed = disk.folders[folder];
        listed.clear();
        for (const auto& name : names) {
            listed.push_back(folder + "/" + name);
            disk.used[listed.back()] = kNow.adding(-60);  // each opened once since the watch began
        }
        return testsupport::leastThreadSeconds(3, [&] {
            auto d = make({{home, folder, Mode::folder, {}, {}}});
            d->prime(nullptr);
            EXPECT_TRUE(d->process({{listed.back(), flag::itemXattrMod}}).opened.empty());
        });
    };
    const auto crafted = testsupport::namesSharingOneStringHash(folder + "/", n);
    const auto collides = std::hash<std::string>{}(folder + "/" + crafted[0]);
    for (const auto& name : crafted) ASSERT_EQ(std::hash<std::string>{}(folder + "/" + name), collides);
    // Linear, the two take about the same; the bound is loose enough for a busy machine and the sanitizers.
    const double ordinary = secondsOf(testsupport::ordinaryNames(folder + "/", n));
    EXPECT_LT(secondsOf(crafted), 4 * ordinary) << ordinary << " s for ordinary names";
}

}  // namespace
