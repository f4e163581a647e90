// The live unlock monitor: logind (python3-dbusmock's template on a private system bus) and the desktop's
// screen saver (a mock on a private session bus) reach the monitor's callbacks through the session's
// notice centres.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <algorithm>
#include <vector>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/UnlockMonitor.h"
#include "tests/support/KestraneStoreProbe.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScopedUserFolders.h"

namespace vestagon {
namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

class LiveUnlockMonitorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        system = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::system);
        session = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::session);
        system->startMockTemplate("logind");
        ASSERT_TRUE(system->waitForName("org.freedesktop.login1"));
        session->startService({"/usr/bin/python3", "-m", "dbusmock", "--session", "org.freedesktop.ScreenSaver",
                               "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"});
        ASSERT_TRUE(session->waitForName("org.freedesktop.ScreenSaver"));
        env = new testsupport::ScopedEnv("XDG_SESSION_ID", "c1");
        testsupport::ensureLiveRuntime();
        call(systemDriver(), login1, QStringLiteral("/org/freedesktop/login1"), mockInterface,
             QStringLiteral("AddSession"),
             {QStringLiteral("c1"), QStringLiteral("seat0"), static_cast<quint32>(getuid()), QStringLiteral("tester"),
              true});

        monitor = UnlockMonitor::make();
    }
    static void TearDownTestSuite() {
        delete session;
        delete system;
        delete env;
    }

    void SetUp() override {
        unlocks = 0;
        locks.clear();
        monitor->onUnlock = [](platform::Date) { ++unlocks; };
        monitor->onLock = [](LockSignal s, platform::Date) { locks.push_back(s); };
        monitor->start();
        // Every case begins well past the 1.5 s limit of the case before.
        testsupport::turnLoop(1.6);
    }

    static QDBusConnection systemDriver() {
        return QDBusConnection::connectToBus(QString::fromStdString(system->address()), "driver-system");
    }
    static QDBusConnection sessionDriver() {
        return QDBusConnection::connectToBus(QString::fromStdString(session->address()), "driver-session");
    }
    static void call(QDBusConnection bus, const QString& service, const QString& path, const QString& interface,
                     const QString& method, const QVariantList& args = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(args);
        QDBusMessage reply = bus.call(message);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    static void callSession(const char* method, const QVariantList& args = {}) {
        call(systemDriver(), login1, sessionPath, QStringLiteral("org.freedesktop.login1.Session"), method, args);
    }
    static void setActive(bool active) {
        call(systemDriver(), login1, sessionPath, mockInterface, QStringLiteral("UpdateProperties"),
             {QStringLiteral("org.freedesktop.login1.Session"), QVariantMap{{QStringLiteral("Active"), active}}});
    }
    static void managerSignal(const char* name, bool value) {
        call(systemDriver(), login1, QStringLiteral("/org/freedesktop/login1"), mockInterface,
             QStringLiteral("EmitSignal"),
             {QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(name), QStringLiteral("b"),
              QVariantList{QVariant::fromValue(QDBusVariant(value))}});
    }
    static void screenSaver(bool active) {
        call(sessionDriver(), QStringLiteral("org.freedesktop.ScreenSaver"),
             QStringLiteral("/org/freedesktop/ScreenSaver"), mockInterface, QStringLiteral("EmitSignal"),
             {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), QStringLiteral("b"),
              QVariantList{QVariant::fromValue(QDBusVariant(active))}});
    }
    static bool sawLock(LockSignal signal) {
        return testsupport::waitUntil([signal] {
            for (LockSignal s : locks)
                if (s == signal) return true;
            return false;
        });
    }

    static inline testsupport::PrivateBus* system = nullptr;
    static inline testsupport::PrivateBus* session = nullptr;
    static inline testsupport::ScopedEnv* env = nullptr;
    static inline std::shared_ptr<UnlockMonitor> monitor;  // lives to the end of the program, as in the program
    static inline int unlocks = 0;
    static inline std::vector<LockSignal> locks;
};

TEST_F(LiveUnlockMonitorTest, LockThenUnlockReachTheCallbacksOnce) {
    callSession("Lock");
    callSession("SetLockedHint", {true});
    ASSERT_TRUE(sawLock(LockSignal::locked));
    EXPECT_TRUE(monitor->lockState());

    callSession("Unlock");
    callSession("Unlock");  // a repeated notice inside 1.5 s
    callSession("SetLockedHint", {false});
    ASSERT_TRUE(testsupport::waitUntil([] { return unlocks > 0; }));
    testsupport::turnLoop(0.5);
    EXPECT_EQ(unlocks, 1);
    EXPECT_FALSE(monitor->lockState());
    EXPECT_EQ(std::count(locks.begin(), locks.end(), LockSignal::locked), 1);
}

TEST_F(LiveUnlockMonitorTest, SleepAndWakeAreLockTypeSignals) {
    managerSignal("PrepareForSleep", true);
    ASSERT_TRUE(sawLock(LockSignal::sleep));
    managerSignal("PrepareForSleep", false);
    ASSERT_TRUE(sawLock(LockSignal::wake));
    managerSignal("PrepareForShutdown", true);
    ASSERT_TRUE(sawLock(LockSignal::shutDown));
    EXPECT_EQ(unlocks, 0);
}

TEST_F(LiveUnlockMonitorTest, SwitchingAwayAndBackIsCheckedOneSecondLater) {
    setActive(false);
    ASSERT_TRUE(sawLock(LockSignal::switchedUser));
    EXPECT_TRUE(monitor->lockState()) << "another session holds the seat";
    setActive(true);
    testsupport::turnLoop(0.5);
    EXPECT_EQ(unlocks, 0) << "checked only after 1.0 s";
    ASSERT_TRUE(testsupport::waitUntil([] { return unlocks == 1; }, 3.0));
}

TEST_F(LiveUnlockMonitorTest, ScreensDarkAndBackWhileUnlockedGiveAnUnlock) {
    screenSaver(true);
    ASSERT_TRUE(sawLock(LockSignal::displaySleep));
    screenSaver(false);
    ASSERT_TRUE(testsupport::waitUntil([] { return unlocks == 1; }, 3.0));
}

TEST_F(LiveUnlockMonitorTest, SignalsFromAnotherBusNameAreIgnored) {
    QDBusConnection forger = systemDriver();
    forger.send(QDBusMessage::createSignal(sessionPath, QStringLiteral("org.freedesktop.login1.Session"),
                                           QStringLiteral("Unlock")));
    testsupport::turnLoop(1.0);
    EXPECT_EQ(unlocks, 0);
}

TEST_F(LiveUnlockMonitorTest, TheProgramsStoreIsBuiltOverTheLiveSession) {
    testsupport::ScopedUserFolders folders;
    auto store = KestraneStore::build();
    EXPECT_FALSE(store->armed.get());
    EXPECT_TRUE(store->events.get().empty());
    EXPECT_EQ(store->stateNotice.get(), std::nullopt);
    EXPECT_NE(store->pinState.get(), KeychainPresence::present) << "no PIN in this private session";
    store->turnOn(ArmSource::owner());
    // The keychain answers off the main thread; the refusal comes with its answer.
    EXPECT_TRUE(testsupport::waitUntil([&] { return store->turnOnRefused.get().has_value(); }, 10.0));
    EXPECT_FALSE(store->armed.get());
    EXPECT_FALSE(std::filesystem::exists(folders.applicationSupportFolder() / "state.json"));
    testsupport::KestraneStoreProbe{*store}.observers().clear();
}

}  // namespace
}  // namespace vestagon
