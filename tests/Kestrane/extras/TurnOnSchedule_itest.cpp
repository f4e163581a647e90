// The turn-on schedule following a time-zone change that timedated announces: python3-dbusmock's timedated
// on a private system bus, the live clock watch, and the schedule's timer aimed at the new zone's start.
#include "Kestrane/extras/TurnOnSchedule.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/system/ClockNotices.h"
#include "platform/system/ClockWatch.h"
#include "tests/support/MockServiceTest.h"
#include "tests/support/TempDir.h"

namespace vestagon {
namespace {

class TurnOnScheduleLiveTest : public testsupport::MockServiceTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");
    platform::NoticeCenter workspace;
    platform::NoticeCenter clock;

    void TearDown() override {
        platform::ClockWatch::adoptZone("");
        QDBusConnection::disconnectFromBus(QStringLiteral("schedule-itest"));
        MockServiceTest::TearDown();
    }
    void setTimezone(const char* zone) {
        auto ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
            QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTimezone"));
        ask << QString::fromUtf8(zone) << false;
        auto connection = QDBusConnection::connectToBus(QString::fromStdString(bus->address()),
                                                        QStringLiteral("schedule-itest"));
        auto reply = connection.call(ask, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
};

TEST_F(TurnOnScheduleLiveTest, AZoneSetThroughTimedatedAimsTheTimerAtTheStartInTheNewZone) {
    startMock("timedated", "org.freedesktop.timedate1", R"({"Timezone": "America/New_York"})");
    platform::ClockWatch::adoptZone("America/New_York");
    // The zone file sits in a folder of its own, as /etc/localtime does: the watch reads the host's zone
    // again whenever that folder changes, and the test's settings files are written beside it otherwise.
    std::filesystem::create_directories(dir / "etc");
    std::ofstream(dir / "etc" / "localtime") << "zone";
    platform::ClockWatch watch({bus->address(), (dir / "etc" / "localtime").string()}, nullptr,
                               [this] { clock.post(platform::clock_notice::timeZoneDidChange); });
    ASSERT_TRUE(watch.start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return watch.watchesTimedate(); }));

    auto schedule = std::make_shared<TurnOnSchedule>(TurnOnSchedule::Options{
        .defaults = defaults, .calendar = nullptr, .now = nullptr, .workspace = &workspace, .clock = &clock});
    schedule->add({1, 2, 3, 4, 5, 6, 7}, 9, 0);
    schedule->start([](const Occurrence&) {});
    auto before = schedule->timerDeadline();
    ASSERT_TRUE(before);

    setTimezone("Europe/Berlin");
    ASSERT_TRUE(testsupport::waitUntil([&] { return schedule->timerDeadline() != before; }))
        << "the schedule did not plan again";
    // 09:00 in Berlin comes six hours (five or seven around a change of summer time) before 09:00 in New York.
    double hours = std::fmod(*before - *schedule->timerDeadline() + 86400.0, 86400.0) / 3600.0;
    EXPECT_TRUE(hours >= 5 && hours <= 7) << hours;
}

}  // namespace
}  // namespace vestagon
