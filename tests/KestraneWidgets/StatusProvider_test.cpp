// The status widget's provider: what it reads from the app group's suite, the sample, the timeline's
// midnights, and that it writes nothing.
#include "KestraneWidgets/StatusProvider.h"
#include "KestraneWidgets/StatusWidget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/foundation/Defaults.h"
#include "shared/TextLocale.h"
#include "tests/KestraneWidgets/WidgetTestSupport.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/VirtualTime.h"

using namespace vestagon;
using platform::Date;
using platform::Defaults;
using widgettest::utc;

namespace {

using Suite = std::optional<Defaults::Dictionary>;

Defaults::Dictionary stored(std::optional<std::string> statusJSON, std::optional<platform::DefaultsValue> video) {
    Defaults::Dictionary d;
    if (statusJSON) d.emplace(std::string(WidgetStatus::key), platform::DefaultsValue(platform::dataFrom(*statusJSON)));
    if (video) d.emplace(std::string(WidgetStatus::videoKey), *video);
    return d;
}

class StatusProviderTest : public testsupport::VirtualTimeTest {
protected:
    platform::widgets::TimelineContext context{};
    int reads = 0;

    StatusProvider::SuiteReader reader(Suite suite) {
        return [this, suite] {
            ++reads;
            return suite;
        };
    }
    StatusEntry snapshot(const StatusProvider& provider, bool preview = false) {
        auto c = context;
        c.isPreview = preview;
        std::optional<StatusEntry> answer;
        int calls = 0;
        provider.getSnapshot(c, [&](StatusEntry e) {
            ++calls;
            answer = e;
        });
        EXPECT_EQ(calls, 1);
        return answer.value_or(StatusEntry{});
    }
    platform::widgets::Timeline<StatusEntry> timeline(const StatusProvider& provider) {
        platform::widgets::Timeline<StatusEntry> answer;
        int calls = 0;
        provider.getTimeline(context, [&](platform::widgets::Timeline<StatusEntry> t) {
            ++calls;
            answer = std::move(t);
        });
        EXPECT_EQ(calls, 1);
        return answer;
    }
};

TEST_F(StatusProviderTest, TheColourSchemeIsTheProgramsStoredAppearanceOrTheDesktops) {
    using platform::ui::ColorScheme;
    struct Case {
        const char* name;
        Suite suite;
        std::optional<ColorScheme> scheme;
    };
    auto with = [](platform::DefaultsValue appearance) {
        Defaults::Dictionary d;
        d.emplace(std::string(WidgetStatus::appearanceKey), std::move(appearance));
        return Suite(d);
    };
    const Case cases[] = {
        {"dark", with("dark"), ColorScheme::dark},
        {"light", with("light"), ColorScheme::light},
        {"the desktop's", with("system"), std::nullopt},
        {"an unknown word", with("sepia"), std::nullopt},
        {"not a text", with(true), std::nullopt},
        {"no choice stored", Suite(Defaults::Dictionary{}), std::nullopt},
        {"no suite", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusProvider(reader(c.suite)).colorScheme(), c.scheme) << c.name;
    // The widget asks its provider, afresh each time.
    auto read = reader(with("dark"));
    auto config = StatusWidget::configuration(std::make_shared<StatusProvider>(read));
    ASSERT_TRUE(config.colorScheme);
    reads = 0;
    EXPECT_EQ(config.colorScheme(), ColorScheme::dark);
    EXPECT_EQ(config.colorScheme(), ColorScheme::dark);
    EXPECT_EQ(reads, 2);
}

TEST_F(StatusProviderTest, TheLiveEntryReadsTheStoredStatusAndVideoFlag) {
    WidgetStatus on;
    on.isOn = true;
    WidgetStatus full{true, false, Date{800000000}, false, 3, {Date{800000100}}};
    struct Case {
        const char* name;
        Suite suite;
        WidgetStatus status;
        bool video;
    } cases[] = {
        {"no suite at all", std::nullopt, {}, false},
        {"an empty group", Defaults::Dictionary{}, {}, false},
        {"only isOn true", stored(R"({"isOn":true})", std::nullopt), on, false},
        {"isOn a string", stored(R"({"isOn":"yes","othersCount":3,"recent":[]})", std::nullopt), {}, false},
        {"not JSON", stored("{isOn", true), {}, true},
        {"every key", stored(full.json(), std::nullopt), full, false},
        {"video true", stored(std::nullopt, true), {}, true},
        {"video false", stored(std::nullopt, false), {}, false},
        {"video as text is no flag", stored(std::nullopt, platform::DefaultsValue("YES")), {}, false},
    };
    rt.setWall(790000000);
    for (const auto& c : cases) {
        reads = 0;
        StatusProvider provider(reader(c.suite), makeCurrentCalendar("UTC"));
        auto entry = snapshot(provider);
        EXPECT_EQ(entry.status, c.status) << c.name;
        EXPECT_EQ(entry.video, c.video) << c.name;
        EXPECT_EQ(entry.date, Date{790000000}) << c.name;
        EXPECT_EQ(reads, 2) << c.name << ": once for the record, once for the flag";
    }
}

TEST_F(StatusProviderTest, ThePlaceholderReadsNothingAndAPreviewShowsTheSample) {
    rt.setWall(790000000);
    StatusProvider provider(reader(stored(R"({"isOn":false,"othersCount":5})", true)), makeCurrentCalendar("UTC"));
    auto sample = StatusEntry::sample(Date{790000000});
    EXPECT_TRUE(sample.status.isOn);
    EXPECT_EQ(sample.status.since, Date{790000000});
    EXPECT_EQ(sample.status.othersCount, 0);
    EXPECT_FALSE(sample.video);

    EXPECT_EQ(provider.placeholder(context), sample);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(snapshot(provider, true), sample);
    EXPECT_EQ(reads, 0) << "a preview shows the sample whatever is stored";
}

TEST_F(StatusProviderTest, ATimelineTurnsOverAtTheNextTwoLocalMidnights) {
    ScopedTextLocale pin("en_US", "America/New_York");
    auto calendar = makeCurrentCalendar();
    const double hour = 3600;
    struct Case {
        const char* name;
        Date now;
        std::vector<double> after;  // seconds from now to each later entry
    } cases[] = {
        // 23:59:30 EST is 04:59:30 UTC.
        {"half a minute to midnight", utc(2026, 1, 15, 4, 59, 30), {30, 30 + 24 * hour}},
        {"exactly midnight", utc(2026, 1, 15, 5), {24 * hour, 48 * hour}},
        // Clocks go forward on 8 March 2026 and back on 1 November 2026.
        {"the day before spring forward", utc(2026, 3, 7, 17), {12 * hour, 12 * hour + 23 * hour}},
        {"the day before fall back", utc(2026, 10, 31, 16), {12 * hour, 12 * hour + 25 * hour}},
        {"over a year's end", utc(2026, 12, 31, 12), {17 * hour, 41 * hour}},
    };
    for (const auto& c : cases) {
        rt.setWall(c.now.secondsSince2001);
        StatusProvider provider(reader(stored(R"({"isOn":true,"othersCount":2})", true)), calendar);
        auto t = timeline(provider);
        EXPECT_EQ(t.policy, platform::widgets::ReloadPolicy::atEnd) << c.name;
        ASSERT_EQ(t.entries.size(), 3u) << c.name;
        EXPECT_EQ(t.entries[0].date, c.now) << c.name;
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_DOUBLE_EQ(t.entries[i + 1].date.secondsSince2001 - c.now.secondsSince2001, c.after[i])
                << c.name << i;
        for (const auto& e : t.entries) {
            EXPECT_TRUE(e.status.isOn) << c.name;
            EXPECT_EQ(e.status.othersCount, 2) << c.name;
            EXPECT_TRUE(e.video) << c.name;
        }
    }
}

// A calendar that gives up at the step it is told to.
class FailingCalendar final : public DayCalendar {
public:
    FailingCalendar(int failAt) : failAt_(failAt), real_(makeCurrentCalendar("UTC")) {}
    std::optional<Date> startOfDay(Date d) const override { return step() ? real_->startOfDay(d) : std::nullopt; }
    std::optional<Date> addingDays(Date d, int n) const override {
        return step() ? real_->addingDays(d, n) : std::nullopt;
    }

private:
    bool step() const { return ++steps_ != failAt_; }
    int failAt_;
    mutable int steps_ = 0;
    std::shared_ptr<const DayCalendar> real_;
};

TEST_F(StatusProviderTest, ACalendarThatGivesNoDateCutsTheTimelineShort) {
    rt.setWall(utc(2026, 5, 1, 12).secondsSince2001);
    struct Case {
        int failingStep;
        std::size_t entries;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}};
    for (const auto& c : cases) {
        StatusProvider provider(reader(std::nullopt), std::make_shared<FailingCalendar>(c.failingStep));
        auto t = timeline(provider);
        EXPECT_EQ(t.entries.size(), c.entries) << c.failingStep;
        EXPECT_EQ(t.policy, platform::widgets::ReloadPolicy::atEnd);
        if (c.entries == 2) {
            EXPECT_EQ(t.entries[1].date, utc(2026, 5, 2)) << c.failingStep;
        }
    }
}

// Every file below `root` with its size and change time.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> listing(
    const std::filesystem::path& root) {
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> out;
    if (!std::filesystem::exists(root)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        out[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return out;
}

TEST_F(StatusProviderTest, NoRequestChangesCreatesOrRenamesAFileEvenOverADamagedSuite) {
    testsupport::ScopedUserFolders folders;
    auto suiteFile = folders.configFolder() / (std::string(Defaults::appGroupSuiteName) + ".json");
    auto everyRequest = [this] {
        StatusProvider provider(StatusProvider::appGroupSuite(), makeCurrentCalendar("UTC"));
        provider.placeholder(context);
        auto live = snapshot(provider);
        snapshot(provider, true);
        timeline(provider);
        return live;
    };
    // No folder at all: none is made.
    everyRequest();
    EXPECT_FALSE(std::filesystem::exists(folders.root() / "config")) << "no folder made";

    struct Case {
        const char* name;
        std::string text;
        bool isOn;
    } cases[] = {
        {"a damaged file", "{\"widget.status\": {\"$data\": ", false},
        {"not a dictionary", "[1, 2]", false},
        {"a good file", R"({"widget.status":{"$data":"eyJpc09uIjp0cnVlfQ=="},"widget.video":true})", true},
    };
    for (const auto& c : cases) {
        std::filesystem::create_directories(suiteFile.parent_path());
        std::ofstream(suiteFile) << c.text;
        auto before = listing(folders.root());
        EXPECT_EQ(everyRequest().status.isOn, c.isOn) << c.name;
        EXPECT_EQ(listing(folders.root()), before) << c.name;
    }
}

}  // namespace
