// The power watcher on the live power source, against python3-dbusmock's power daemon on a private system
// bus: readings with and without battery, adapter and lid, one change per flip, and no daemon at all.
#include "Kestrane/extras/PowerWatcher.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "platform/system/UPowerPowerSources.h"
#include "tests/support/MockServiceTest.h"

namespace vestagon {
namespace {

class PowerWatcherLiveTest : public testsupport::MockServiceTest {
protected:
    void TearDown() override {
        watcher.reset();
        sources.reset();
        MockServiceTest::TearDown();
        QDBusConnection::disconnectFromBus(QStringLiteral("power-itest"));
    }

    void startDaemon(const std::string& parameters) { startMock("upower", "org.freedesktop.UPower", parameters); }
    QDBusConnection control() {
        return QDBusConnection::connectToBus(QString::fromStdString(bus->address()), QStringLiteral("power-itest"));
    }
    void call(const QString& method, const QVariantList& args) {
        auto ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.UPower"),
                                                  QStringLiteral("/org/freedesktop/UPower"),
                                                  QStringLiteral("org.freedesktop.DBus.Mock"), method);
        ask.setArguments(args);
        auto reply = control().call(ask, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    void setDaemonProperty(const char* name, bool value) {
        auto ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        ask << QStringLiteral("org.freedesktop.UPower") << QString::fromUtf8(name)
            << QVariant::fromValue(QDBusVariant(value));
        auto reply = control().call(ask, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    void addBatteryAndAdapter() {
        call(QStringLiteral("AddAC"), {QStringLiteral("ac"), QStringLiteral("Adapter")});
        call(QStringLiteral("AddDischargingBattery"),
             {QStringLiteral("bat0"), QStringLiteral("Battery"), 80.0, qlonglong(3600)});
    }
    /// The live source on the private bus, installed, its first read back; and a started watcher on it.
    void watch() {
        sources = std::make_unique<platform::UPowerPowerSources>(
            platform::UPowerPowerSources::Options{bus->address(), 2000});
        scope = std::make_unique<platform::ScopedPowerSources>(*sources);
        sources->start();
        ASSERT_TRUE(testsupport::waitUntil([&] { return sources->isSettled(); }, 10));
        watcher = std::make_shared<PowerWatcher>(&workspace);
        watcher->changed = [this](const PowerReading& old, const PowerReading& now) { changes.push_back({old, now}); };
        watcher->start();
    }

    platform::NoticeCenter workspace;
    std::unique_ptr<platform::UPowerPowerSources> sources;
    std::unique_ptr<platform::ScopedPowerSources> scope;
    std::shared_ptr<PowerWatcher> watcher;
    std::vector<std::pair<PowerReading, PowerReading>> changes;
};

TEST_F(PowerWatcherLiveTest, ABatteryOnTheAdapterWithALidAndEachFlipGivesOneChange) {
    startDaemon(R"({"OnBattery": false, "LidIsPresent": true, "LidIsClosed": false})");
    addBatteryAndAdapter();
    watch();
    EXPECT_TRUE(sources->hasBattery());
    EXPECT_EQ(watcher->last(), (PowerReading{true, false}));

    setDaemonProperty("OnBattery", true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !changes.empty(); }));
    testsupport::turnLoop(0.3);  // nothing more comes
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, (PowerReading{false, false}));

    setDaemonProperty("LidIsClosed", true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return changes.size() >= 2; }));
    testsupport::turnLoop(0.3);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].second, (PowerReading{false, true}));
}

TEST_F(PowerWatcherLiveTest, NoBatteryNeverReportsTheAdapterAndNoLidIsAbsent) {
    startDaemon(R"({"OnBattery": false, "LidIsPresent": false})");
    call(QStringLiteral("AddAC"), {QStringLiteral("ac"), QStringLiteral("Adapter")});
    watch();
    EXPECT_FALSE(sources->hasBattery());
    EXPECT_TRUE(sources->isOnAdapter());
    EXPECT_EQ(watcher->last(), (PowerReading{std::nullopt, std::nullopt}));
    setDaemonProperty("OnBattery", true);
    testsupport::turnLoop(0.5);
    EXPECT_TRUE(changes.empty());
}

TEST_F(PowerWatcherLiveTest, WithoutTheDaemonTheReadingsAreEmptyAtOnce) {
    sources = std::make_unique<platform::UPowerPowerSources>(
        platform::UPowerPowerSources::Options{bus->address(), 2000});
    sources->start();
    EXPECT_FALSE(sources->hasBattery());
    EXPECT_FALSE(sources->isOnAdapter());
    EXPECT_EQ(sources->lidClosedState(), std::nullopt);
    EXPECT_TRUE(testsupport::waitUntil([&] { return sources->isSettled(); }, 5));
    EXPECT_FALSE(sources->hasBattery());

    // The daemon comes: its readings follow.
    startDaemon(R"({"OnBattery": true, "LidIsPresent": true, "LidIsClosed": true})");
    addBatteryAndAdapter();
    EXPECT_TRUE(testsupport::waitUntil([&] { return sources->hasBattery() && sources->lidClosedState() == true; }, 10));
    EXPECT_FALSE(sources->isOnAdapter());
}

}  // namespace
}  // namespace vestagon
