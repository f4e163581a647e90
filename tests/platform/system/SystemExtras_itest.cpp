// The stay-awake hold, the time-zone watch and the desktop's idle time against python3-dbusmock on
// private buses: logind's inhibitor list, timedated's Timezone, and small idle-time services.
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>

#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <cstdlib>
#include <fstream>

#include "platform/system/ClockWatch.h"
#include "platform/system/DesktopIdleTime.h"
#include "platform/system/LogindIdleInhibitor.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/LogindMock.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

std::string defaultZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

class SystemExtrasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        system = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::system);
        session = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::session);
        testsupport::ensureLiveRuntime();
    }
    static void TearDownTestSuite() {
        delete session;
        delete system;
        session = system = nullptr;
    }
    void TearDown() override {
        for (auto [bus, pid] : started) bus->stopService(pid);
        QDBusConnection::disconnectFromBus(QStringLiteral("extras-itest-system"));
        QDBusConnection::disconnectFromBus(QStringLiteral("extras-itest-session"));
    }

    void startTemplate(testsupport::PrivateBus& bus, const std::string& name, const std::string& busName,
                       const std::string& parameters = {}) {
        started.emplace_back(&bus, bus.startMockTemplate(name, parameters));
        ASSERT_TRUE(bus.waitForName(busName));
    }
    /// A bare dbusmock object with one method whose body is `code`.
    void startIdleMock(const std::string& name, const std::string& path, const std::string& method,
                       const std::string& code) {
        started.emplace_back(
            session, session->startService({"/usr/bin/python3", "-m", "dbusmock", "--session", name, path, name}));
        ASSERT_TRUE(session->waitForName(name));
        auto ask = QDBusMessage::createMethodCall(QString::fromStdString(name), QString::fromStdString(path),
                                                  QStringLiteral("org.freedesktop.DBus.Mock"),
                                                  QStringLiteral("AddMethod"));
        ask << QString() << QString::fromStdString(method) << QString() << QStringLiteral("t")
            << QString::fromStdString(code);
        auto reply = bus(*session, "extras-itest-session").call(ask, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    static QDBusConnection bus(testsupport::PrivateBus& b, const char* name) {
        return QDBusConnection::connectToBus(QString::fromStdString(b.address()), QString::fromUtf8(name));
    }
    std::vector<testsupport::LogindMock::Inhibitor> inhibitors() {
        return testsupport::LogindMock(system->address(), "extras-itest-logind").inhibitors();
    }

    static inline testsupport::PrivateBus* system = nullptr;
    static inline testsupport::PrivateBus* session = nullptr;
    std::vector<std::pair<testsupport::PrivateBus*, pid_t>> started;
};

TEST_F(SystemExtrasTest, TheStayAwakeHoldIsListedExactlyWhileHeld) {
    startTemplate(*system, "logind", "org.freedesktop.login1");
    LogindIdleInhibitor holds({system->address(), 3000});
    EXPECT_TRUE(inhibitors().empty());
    auto id = holds.preventIdleSleep("Vestagon is on");
    ASSERT_TRUE(id);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inhibitors().size() == 1; }));
    auto held = inhibitors()[0];
    EXPECT_EQ(std::vector<std::string>({held.what, held.who, held.why, held.mode}),
              (std::vector<std::string>{"idle", "Vestagon", "Vestagon is on", "block"}));
    holds.release(*id);
    EXPECT_TRUE(testsupport::waitUntil([&] { return inhibitors().empty(); }));
    holds.release(*id);  // twice: ignored
}

TEST_F(SystemExtrasTest, NoLogindRefusesTheHold) {
    LogindIdleInhibitor holds({system->address(), 1000});
    EXPECT_EQ(holds.preventIdleSleep("Vestagon is on"), std::nullopt);
}

TEST_F(SystemExtrasTest, ATimeZoneChangeFromTimedatedOrTheLocalTimeFileMovesIcuAlong) {
    startTemplate(*system, "timedated", "org.freedesktop.timedate1", R"({"Timezone": "America/New_York"})");
    ClockWatch::adoptZone("America/New_York");
    testsupport::TempDir dir;
    auto localtime = dir / "localtime";
    std::ofstream(localtime) << "zone";
    int changes = 0;
    ClockWatch watch({system->address(), localtime.string()}, nullptr, [&] { ++changes; });
    ASSERT_TRUE(watch.start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return watch.watchesTimedate(); }));

    auto ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTimezone"));
    ask << QStringLiteral("Europe/Berlin") << false;
    ASSERT_EQ(bus(*system, "extras-itest-system").call(ask, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(testsupport::waitUntil([&] { return changes == 1; }));
    EXPECT_EQ(defaultZone(), "Europe/Berlin");

    // The file replaced: the zone is taken from the host again (here from $TZ).
    const char* before = std::getenv("TZ");
    std::string saved = before ? before : "";
    setenv("TZ", "Asia/Tokyo", 1);
    std::ofstream(dir / "localtime.new") << "other zone";
    std::filesystem::rename(dir / "localtime.new", localtime);
    EXPECT_TRUE(testsupport::waitUntil([&] { return changes == 2; }));
    EXPECT_EQ(defaultZone(), "Asia/Tokyo");
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    ClockWatch::adoptZone("");
}

TEST_F(SystemExtrasTest, IdleTimeComesFromTheFirstDesktopSourceThatAnswers) {
    DesktopIdleTime::Options options{session->address(), 1000, false};
    EXPECT_EQ(DesktopIdleTime::firstAnswer(options), std::nullopt) << "no source at all";

    startIdleMock("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "GetSessionIdleTime", "ret = 42000");
    auto kde = DesktopIdleTime::firstAnswer(options);
    ASSERT_TRUE(kde);
    EXPECT_EQ(kde->first, DesktopIdleTime::Source::screenSaver);
    EXPECT_DOUBLE_EQ(kde->second, 42.0);

    startIdleMock("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "GetIdletime", "ret = 65500");
    auto gnome = DesktopIdleTime::firstAnswer(options);
    ASSERT_TRUE(gnome);
    EXPECT_EQ(gnome->first, DesktopIdleTime::Source::mutter);
    EXPECT_DOUBLE_EQ(gnome->second, 65.5);

    // Read through the task, off the main actor.
    DesktopIdleTime idle(options);
    std::optional<std::optional<double>> got;
    auto task = spawn([&]() -> Async<void> {
        auto read = idle.secondsSinceInput();
        got = co_await read;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, 65.5);
}

TEST_F(SystemExtrasTest, ASourceThatFailsIsPassedOver) {
    startIdleMock("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "GetIdletime",
                  "raise dbus.exceptions.DBusException('no', name='org.gnome.Mutter.Error')");
    startIdleMock("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "GetSessionIdleTime", "ret = 1000");
    auto answer = DesktopIdleTime::firstAnswer({session->address(), 1000, false});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, DesktopIdleTime::Source::screenSaver);
}

}  // namespace
}  // namespace platform
