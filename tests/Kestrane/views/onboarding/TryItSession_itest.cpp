// The try-it session's own live monitor: logind (python3-dbusmock's template on a private system bus) and a
// screen-saver mock on a private session bus. A lock leaves the demo armed; the unlock is photographed with a
// fake camera.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "Kestrane/views/onboarding/TryItSession.h"
#include "tests/support/FakeCamera.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/SessionBusEnvironment.h"
#include "tests/support/TestPhotos.h"

namespace vestagon {
namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

class LiveTryItTest : public ::testing::Test {
protected:
    std::unique_ptr<testsupport::PrivateBus> system = std::make_unique<testsupport::PrivateBus>(
        testsupport::PrivateBus::Kind::system);
    testsupport::ScopedEnv sessionID{"XDG_SESSION_ID", "c1"};
    pid_t screenSaver = -1;

    void SetUp() override {
        system->startMockTemplate("logind");
        ASSERT_TRUE(system->waitForName("org.freedesktop.login1"));
        // The program's one session bus (the keyring test's environment).
        testsupport::PrivateBus* session = testsupport::SessionBusEnvironment::bus;
        ASSERT_TRUE(session);
        screenSaver = session->startService({"/usr/bin/python3", "-m", "dbusmock", "--session",
                                             "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                             "org.freedesktop.ScreenSaver"});
        ASSERT_TRUE(session->waitForName("org.freedesktop.ScreenSaver"));
        testsupport::ensureLiveRuntime();
        call(login1, QStringLiteral("/org/freedesktop/login1"), mockInterface, QStringLiteral("AddSession"),
             {QStringLiteral("c1"), QStringLiteral("seat0"), static_cast<quint32>(getuid()), QStringLiteral("tester"),
              true});
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("tryit-driver"));
        if (screenSaver > 0) testsupport::SessionBusEnvironment::bus->stopService(screenSaver);
        system.reset();
    }
    void call(const QString& service, const QString& path, const QString& interface, const QString& method,
              const QVariantList& args = {}) {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(system->address()),
                                                            QStringLiteral("tryit-driver"));
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(args);
        QDBusMessage reply = bus.call(message);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    void callSession(const char* method, const QVariantList& args = {}) {
        call(login1, sessionPath, QStringLiteral("org.freedesktop.login1.Session"), QString::fromLatin1(method), args);
    }
};

TEST_F(LiveTryItTest, LockKeepsItArmedAndTheUnlockIsPhotographed) {
    auto camera = std::make_shared<testsupport::FakeCamera>();
    camera->script.push_back({{testsupport::greyJpeg(0.6)}, std::nullopt, 0.1, true});
    auto demo = TryItSession::make(nullptr, camera);
    demo->start();
    testsupport::turnLoop(0.3);

    callSession("Lock");
    callSession("SetLockedHint", {true});
    testsupport::turnLoop(0.5);
    EXPECT_EQ(demo->demo->phase.step, TryItDemo::Step::armed);

    callSession("Unlock");
    callSession("SetLockedHint", {false});
    ASSERT_TRUE(testsupport::waitUntil([&] { return demo->demo->phase.step == TryItDemo::Step::photographed; }));
    EXPECT_EQ(demo->photo.get(), testsupport::greyJpeg(0.6));
    EXPECT_EQ(camera->bursts, 1);
    EXPECT_EQ(camera->counts, std::vector<int>{1});
}

}  // namespace
}  // namespace vestagon
