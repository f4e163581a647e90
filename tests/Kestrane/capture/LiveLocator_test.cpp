#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kestrane/capture/LiveLocator.h"
#include "Kestrane/capture/MapLink.h"
#include "tests/support/FakeLocationServices.h"
#include "tests/support/VirtualTime.h"

namespace {

using platform::Async;
using platform::LocationAuthorization;
using platform::LocationReading;
using testsupport::FakeLocationServices;
using vestagon::LiveLocator;
using vestagon::UnlockLocation;
using Answer = FakeLocationServices::Answer;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

Answer reading(double lat, double lon, double accuracy, double delay = 0.5) {
    return {Answer::Kind::readings, {{lat, lon, accuracy}}, delay};
}

class LocatorTest : public testsupport::VirtualTimeTest {
protected:
    FakeLocationServices services;
    LiveLocator locator{services};

    platform::Task<std::optional<UnlockLocation>> fix(double seconds = 10) {
        return platform::spawn([this, seconds]() -> Async<std::optional<UnlockLocation>> {
            co_return co_await locator.fixWithin(seconds);
        });
    }
    double now() { return platform::clockSeconds(platform::ClockKind::uptime); }
};

TEST_F(LocatorTest, FixWithPlaceName) {
    services.answers = {reading(51.5136, -0.1365, 12.5)};
    services.placemarks = {{" Soho ", "London"}};
    auto task = fix();
    rt.advance(1.0);
    ASSERT_TRUE(task.isFinished());
    EXPECT_EQ(*task.peek(), (UnlockLocation{51.5136, -0.1365, 13, "Soho, London"}));
    EXPECT_EQ(services.stops, 1);
}

TEST_F(LocatorTest, NoPermissionGivesNothingAtOnceAndAsksNobody) {
    for (auto status :
         {LocationAuthorization::notDetermined, LocationAuthorization::denied, LocationAuthorization::restricted}) {
        services.status = status;
        auto task = fix();
        rt.runUntilIdle();
        ASSERT_TRUE(task.isFinished());
        EXPECT_FALSE(*task.peek());
    }
    EXPECT_EQ(services.permissionPrompts, 0);
    EXPECT_EQ(services.locationRequests, 0);
}

TEST_F(LocatorTest, DeadlineEndsTheFixAndALateReadingIsIgnored) {
    services.answers = {reading(45, 7, 10, 12.0)};
    const double t0 = now();
    auto task = fix(10);
    rt.advance(10.0);
    ASSERT_TRUE(task.isFinished());
    EXPECT_FALSE(*task.peek());
    EXPECT_NEAR(now() - t0, 10.0, 1e-9);
    EXPECT_EQ(services.stops, 1);
    rt.advance(5.0);  // the reading arrives: nobody waits for it
    EXPECT_EQ(services.stops, 1);
}

TEST_F(LocatorTest, SecondFixWhileOneIsPendingGetsNothingAndAnOldDeadlineSparesANewerFix) {
    services.answers = {reading(45, 7, 10, 2.0), {Answer::Kind::failure, {}, 0.1}, reading(46, 8, 5, 4.0)};
    auto first = fix(3);
    rt.runUntilIdle();
    auto second = fix(3);
    rt.runUntilIdle();
    ASSERT_TRUE(second.isFinished());
    EXPECT_FALSE(*second.peek());
    rt.advance(2.2);
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(first.peek()->value().lat, 45);

    auto failed = fix(3);  // ends at once by failure; its deadline stays behind
    rt.advance(0.5);
    EXPECT_FALSE(*failed.peek());
    auto third = fix(5);
    rt.advance(3.0);  // the failed fix's deadline passes
    EXPECT_FALSE(third.isFinished());
    rt.advance(1.2);
    ASSERT_TRUE(third.isFinished());
    EXPECT_EQ(third.peek()->value().lat, 46);
}

TEST_F(LocatorTest, ReadingsThatCannotBeWrittenDown) {
    struct Case {
        double lat, lon, accuracy;
        std::optional<std::int64_t> accuracyKept;  // none: no location
    };
    const std::vector<Case> cases = {
        {45, 7, 12.4, 12},
        {45, 7, 12.5, 13},
        {45, 7, -1, 0},
        {45, 7, nan, 0},
        {45, 7, inf, 0},
        {nan, 7, 10, std::nullopt},
        {45, inf, 10, std::nullopt},
        {-inf, 7, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        services.answers = {reading(c.lat, c.lon, c.accuracy, 0.1)};
        auto task = fix();
        rt.advance(1.0);
        ASSERT_TRUE(task.isFinished());
        auto got = *task.peek();
        EXPECT_EQ(got.has_value(), c.accuracyKept.has_value()) << c.lat << " " << c.lon << " " << c.accuracy;
        if (got && c.accuracyKept) {
            EXPECT_EQ(got->accuracy, *c.accuracyKept) << c.accuracy;
        }
    }
}

TEST_F(LocatorTest, SlowPlaceNameIsGivenUpAfterFiveSeconds) {
    services.answers = {reading(45, 7, 10, 0.5)};
    services.geocodeNever = true;
    const double t0 = now();
    auto task = fix(10);
    rt.advance(5.4);
    EXPECT_FALSE(task.isFinished());
    rt.advance(0.2);
    ASSERT_TRUE(task.isFinished());
    EXPECT_EQ(*task.peek(), (UnlockLocation{45, 7, 10, std::nullopt}));
    EXPECT_EQ(services.geocodeCancels, 1);
    EXPECT_NEAR(now() - t0, 5.6, 1e-9);
}

TEST_F(LocatorTest, PermissionRequest) {
    auto ask = [this] {
        return platform::spawn([this]() -> Async<bool> { co_return co_await locator.requestPermission(); });
    };
    services.status = LocationAuthorization::denied;
    auto denied = ask();
    rt.runUntilIdle();
    EXPECT_FALSE(*denied.peek());
    EXPECT_EQ(services.permissionPrompts, 0);

    services.status = LocationAuthorization::notDetermined;
    auto first = ask();
    rt.runUntilIdle();
    auto second = ask();
    rt.runUntilIdle();
    EXPECT_FALSE(first.isFinished());
    EXPECT_FALSE(second.isFinished());
    EXPECT_EQ(services.permissionPrompts, 1);
    services.decide(LocationAuthorization::authorizedWhenInUse);
    rt.runUntilIdle();
    EXPECT_TRUE(*first.peek());
    EXPECT_TRUE(*second.peek());
}

TEST(PlaceName, ComposedFromSubLocalityAndLocality) {
    const std::vector<std::pair<platform::Placemark, std::optional<std::string>>> cases = {
        {{"Soho", "London"}, "Soho, London"},
        {{"  Soho  ", "soho"}, "Soho"},
        {{std::nullopt, "Paris"}, "Paris"},
        {{"\n", " Lyon "}, "Lyon"},
        {{"Ünterstadt", "ÜNTERSTADT"}, "Ünterstadt"},
        {{std::nullopt, std::nullopt}, std::nullopt},
        {{"", "  "}, std::nullopt},
    };
    for (const auto& [placemark, expected] : cases) EXPECT_EQ(vestagon::composePlace(placemark), expected);
}

TEST(MapLink, OnlyForPointsOnTheMap) {
    const std::vector<std::tuple<double, double, std::optional<std::string>>> cases = {
        {45, 7.123456, "https://maps.apple.com/?ll=45.00000,7.12346&q=Vestagon"},
        {90, -180, "https://maps.apple.com/?ll=90.00000,-180.00000&q=Vestagon"},
        {-33.8688, 151.2093, "https://maps.apple.com/?ll=-33.86880,151.20930&q=Vestagon"},
        {91, 0, std::nullopt},
        {0, 180.0001, std::nullopt},
        {nan, 0, std::nullopt},
        {0, inf, std::nullopt},
    };
    for (const auto& [lat, lon, link] : cases) EXPECT_EQ(vestagon::mapLink(lat, lon), link) << lat << "," << lon;
}

}  // namespace
