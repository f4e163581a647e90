// The widget publisher on virtual time: what reaches the app group's suite, when, and when nothing does.
#include "Kestrane/app/WidgetPublisher.h"

#include <gtest/gtest.h>

#include "Kestrane/core/KestraneStore.h"
#include "platform/foundation/Defaults.h"
#include "tests/support/StoreTestBed.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

using vestagon::UnlockEvent;
using vestagon::WidgetPublisher;
using vestagon::WidgetStatus;

namespace {

class WidgetPublisherTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> suite = platform::Defaults::atPath(dir / "group.json");
    int reloads = 0;
    int writes = 0;
    double clock = 1000;
    platform::Published<bool> armed{false};
    platform::Published<std::vector<UnlockEvent>> events{{}};
    platform::Published<std::optional<UnlockEvent>> pending{std::nullopt};
    platform::Published<bool> video{true};
    platform::AnyCancellable watchWrites = suite->observe(WidgetStatus::key, [this](const auto&) { ++writes; });

    std::shared_ptr<WidgetPublisher> start() {
        auto publisher = std::make_shared<WidgetPublisher>(WidgetPublisher::Outputs{
            .suite = suite,
            .reloadAllTimelines = [this] { ++reloads; },
            .now = [this] { return platform::Date::fromSince2001(clock); },
        });
        publisher->start({armed.publisher(), events.publisher(), pending.publisher(), video.publisher()});
        return publisher;
    }
    std::string stored() const {
        return platform::stringFrom(suite->dataForKey(WidgetStatus::key).value_or(platform::Data{}));
    }
    static UnlockEvent event(double date) {
        return UnlockEvent(platform::UUID::random(), platform::Date::fromSince2001(date));
    }
};

TEST_F(WidgetPublisherTest, FirstPublishComesAfterTheQuietPeriodAndWritesTheOffRecordAndTheVideoFlag) {
    auto publisher = start();
    rt.advance(0.2);
    EXPECT_EQ(stored(), "");
    rt.advance(0.1);
    EXPECT_EQ(stored(), R"({"isOn":false,"lockdown":false,"leftApp":false,"othersCount":0,"recent":[]})");
    EXPECT_EQ(suite->objectForKey(WidgetStatus::videoKey), platform::DefaultsValue(true));
    EXPECT_EQ(reloads, 1);
    // An unchanged value writes nothing and reloads nothing.
    armed = false;
    rt.advance(1);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(reloads, 1);
}

TEST_F(WidgetPublisherTest, SinceIsTheFirstPublishThatSeesTheGuardOnAndGoesWhenItTurnsOff) {
    auto publisher = start();
    rt.advance(1);
    clock = 2000;
    armed = true;
    rt.advance(0.1);
    clock = 2000.5;  // a burst of changes: only the publish once they are still counts
    events = {event(1500)};
    rt.advance(0.3);
    auto on = WidgetStatus::load(suite);
    EXPECT_TRUE(on.isOn);
    EXPECT_EQ(on.since, platform::Date::fromSince2001(2000.5));
    EXPECT_EQ(on.othersCount, 1);
    clock = 3000;
    events = {event(1500), event(1600)};  // still on: the start stays
    rt.advance(0.3);
    EXPECT_EQ(WidgetStatus::load(suite).since, platform::Date::fromSince2001(2000.5));
    armed = false;
    rt.advance(0.3);
    EXPECT_EQ(WidgetStatus::load(suite).since, std::nullopt);
}

TEST_F(WidgetPublisherTest, ARelaunchKeepsTheStartOfASavedOnPeriodOnly) {
    struct Case {
        const char* name;
        std::optional<WidgetStatus> saved;
        std::optional<platform::Date> since;
    };
    const Case cases[] = {
        {"saved on with a start", WidgetStatus{.isOn = true, .since = platform::Date::fromSince2001(50)},
         platform::Date::fromSince2001(50)},
        {"saved off", WidgetStatus{.since = platform::Date::fromSince2001(50)}, std::nullopt},
        {"nothing saved", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        (void)suite->removeObjectForKey(WidgetStatus::key);
        if (c.saved) (void)c.saved->save(suite);
        armed = true;
        auto publisher = start();
        rt.advance(0.3);
        auto status = WidgetStatus::load(suite);
        EXPECT_TRUE(status.isOn) << c.name;
        EXPECT_EQ(status.since, c.since) << c.name;
        armed = false;
    }
}

TEST_F(WidgetPublisherTest, TheUnlockInTheGuardedWindowIsNotCountedAndRecentHoldsTheEightNewest) {
    std::vector<UnlockEvent> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(event(100 + i * 10));  // oldest first: the order is not relied on
    auto status = WidgetPublisher::makeStatus(true, platform::Date::fromSince2001(5), twelve, std::nullopt);
    EXPECT_EQ(status.othersCount, 12);
    ASSERT_EQ(status.recent.size(), 8u);
    EXPECT_EQ(status.recent.front(), platform::Date::fromSince2001(210));
    EXPECT_EQ(status.recent.back(), platform::Date::fromSince2001(140));
    auto waiting = WidgetPublisher::makeStatus(true, std::nullopt, {twelve[0], twelve[1]}, twelve[1]);
    EXPECT_EQ(waiting.othersCount, 1);
    EXPECT_EQ(waiting.recent, std::vector<platform::Date>{platform::Date::fromSince2001(100)});
    // The newest waiting: the ninth newest fills its place.
    auto newestWaiting = WidgetPublisher::makeStatus(true, std::nullopt, twelve, twelve[11]);
    EXPECT_EQ(newestWaiting.othersCount, 11);
    ASSERT_EQ(newestWaiting.recent.size(), 8u);
    EXPECT_EQ(newestWaiting.recent.front(), platform::Date::fromSince2001(200));
    EXPECT_EQ(newestWaiting.recent.back(), platform::Date::fromSince2001(130));
    EXPECT_EQ(WidgetPublisher::makeStatus(false, platform::Date::fromSince2001(5), {}, std::nullopt).since,
              std::nullopt);
}

TEST_F(WidgetPublisherTest, SwitchingVideoWritesTheFlagAndReloadsButSavesNoStatus) {
    auto publisher = start();
    rt.advance(0.3);
    ASSERT_EQ(reloads, 1);
    video = false;
    rt.advance(0.3);
    EXPECT_EQ(suite->objectForKey(WidgetStatus::videoKey), platform::DefaultsValue(false));
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(writes, 1);
}

TEST_F(WidgetPublisherTest, TheAppearanceChoiceIsWrittenAtOnceAndAChangeAsksTheHostToDrawAgain) {
    platform::Published<std::string> appearance{"dark"};
    auto publisher = std::make_shared<WidgetPublisher>(WidgetPublisher::Outputs{
        .suite = suite, .reloadAllTimelines = [this] { ++reloads; }, .now = [] { return platform::Date{}; }});
    publisher->start(
        {armed.publisher(), events.publisher(), pending.publisher(), video.publisher(), {}, appearance.publisher()});
    EXPECT_EQ(suite->stringForKey(WidgetStatus::appearanceKey), "dark");
    EXPECT_EQ(reloads, 0) << "the status's first publish asks for the first drawing";
    rt.advance(0.3);
    ASSERT_EQ(reloads, 1);
    appearance = "light";
    EXPECT_EQ(suite->stringForKey(WidgetStatus::appearanceKey), "light");
    EXPECT_EQ(reloads, 2);
    appearance = "light";
    rt.advance(0.3);
    EXPECT_EQ(reloads, 2) << "an unchanged choice writes nothing";
}

TEST_F(WidgetPublisherTest, ASecondStartDoesNothing) {
    auto publisher = start();
    publisher->start({armed.publisher(), events.publisher(), pending.publisher(), video.publisher()});
    rt.advance(0.3);
    EXPECT_EQ(reloads, 1);
}

TEST_F(WidgetPublisherTest, WithoutTheSuiteNothingIsWrittenAndTheValueStillCountsAsPublished) {
    auto publisher = std::make_shared<WidgetPublisher>(
        WidgetPublisher::Outputs{.reloadAllTimelines = [this] { ++reloads; }});
    publisher->start({armed.publisher(), events.publisher(), pending.publisher(), video.publisher()});
    rt.advance(0.3);
    EXPECT_EQ(reloads, 1);
    armed = false;
    rt.advance(0.3);
    EXPECT_EQ(reloads, 1);
}

/// The pipeline over the store's own values: a change that keeps the listing passes the facts of the last list on
/// without reading the list, so each change of what the widget shows must still reach it.
class StoreWidgetTest : public testsupport::StoreTestBed {
protected:
    testsupport::TempDir group;
    std::shared_ptr<platform::Defaults> suite = platform::Defaults::atPath(group / "group.json");
    platform::Published<bool> video{true};
    int reloads = 0;
};

TEST_F(StoreWidgetTest, EachChangeOfWhatTheWidgetShowsIsPublishedAndNoOtherChangeIs) {
    launchStore();
    std::vector<UnlockEvent> twelve;  // newest first: eight shown, four older
    for (int i = 0; i < 12; ++i)
        twelve.emplace_back(platform::UUID::random(), platform::Date::fromSince2001(1200 - i * 10));
    testsupport::writable(store->events) = twelve;
    auto publisher = std::make_shared<WidgetPublisher>(
        WidgetPublisher::Outputs{.suite = suite, .reloadAllTimelines = [this] { ++reloads; }});
    publisher->start(WidgetPublisher::Inputs::of(store, video.publisher()));
    rt.advance(0.3);
    ASSERT_EQ(reloads, 1);
    ASSERT_EQ(WidgetStatus::load(suite).othersCount, 12);

    const auto date = [](double since2001) { return platform::Date::fromSince2001(since2001); };
    const UnlockEvent inHand(platform::UUID::random(), date(1400));
    const auto add = [&](const UnlockEvent& e) {
        testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& l) { l.insert(l.begin(), e); });
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool published;
        int othersCount;
        platform::Date newestShown;
        platform::Date oldestShown;
    };
    const Step steps[] = {
        {"an old unlock's alert answered",
         [&] {
             (void)store->updateEvent(twelve[10].id, [](UnlockEvent& e) { e.alert = UnlockEvent::AlertState::sent; });
         },
         false, 12, date(1200), date(1130)},
        {"a shown unlock resolved",
         [&] { (void)store->updateEvent(twelve[0].id, [](UnlockEvent& e) { e.resolved = true; }); }, false, 12,
         date(1200), date(1130)},
        {"an unlock outside the newest deleted", [&] { store->removeUnlock(twelve[9].id); }, true, 11, date(1200),
         date(1130)},
        {"a shown unlock deleted", [&] { store->removeUnlock(twelve[7].id); }, true, 10, date(1200), date(1120)},
        {"an old unlock's date made the newest",
         [&] { (void)store->updateEvent(twelve[11].id, [&](UnlockEvent& e) { e.date = date(1300); }); }, true, 10,
         date(1300), date(1140)},
        {"an unlock added", [&] { add(inHand); }, true, 11, date(1400), date(1150)},
        {"it waits for a confirmation", [&] { testsupport::writable(store->pendingConfirm) = inHand; }, true, 10,
         date(1300), date(1140)},
        {"its photo taken",
         [&] { (void)store->updateEvent(inHand.id, [](UnlockEvent& e) { e.photoPending = false; }); }, false, 10,
         date(1300), date(1140)},
        {"another added while it waits", [&] { add(UnlockEvent(platform::UUID::random(), date(1500))); }, true, 11,
         date(1500), date(1150)},
    };
    for (const auto& step : steps) {
        const int before = reloads;
        step.change();
        rt.advance(0.3);
        EXPECT_EQ(reloads - before, step.published ? 1 : 0) << step.name;
        const auto status = WidgetStatus::load(suite);
        EXPECT_EQ(status.othersCount, step.othersCount) << step.name;
        ASSERT_EQ(status.recent.size(), 8u) << step.name;
        EXPECT_EQ(status.recent.front(), step.newestShown) << step.name;
        EXPECT_EQ(status.recent.back(), step.oldestShown) << step.name;
    }
}

}  // namespace
