// The sleep hold against python3-dbusmock's logind template on a private system bus: the delay lock
// taken at start, held through a will-sleep message until allowed, taken again after the wake.
#include "platform/system/LogindSystemPower.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <gtest/gtest.h>

#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"

namespace platform {
namespace {

struct Inhibitor {
    std::string what, who, mode;
};

class LogindSystemPowerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::system);
        testsupport::ensureLiveRuntime();
    }
    static void TearDownTestSuite() {
        QDBusConnection::disconnectFromBus(QStringLiteral("logind-power-test"));
        delete bus;
        bus = nullptr;
    }
    void TearDown() override {
        if (daemon > 0) bus->stopService(daemon);
    }
    void startLogind() {
        daemon = bus->startMockTemplate("logind");
        ASSERT_TRUE(bus->waitForName("org.freedesktop.login1"));
    }
    static QDBusConnection connection() {
        return QDBusConnection::connectToBus(QString::fromStdString(bus->address()), QStringLiteral("logind-power-test"));
    }
    static std::vector<Inhibitor> inhibitors() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
        QDBusMessage reply = connection().call(call, QDBus::Block, 3000);
        std::vector<Inhibitor> out;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            out.push_back({what.toStdString(), who.toStdString(), mode.toStdString()});
        }
        list.endArray();
        return out;
    }
    static void emitSignal(const char* name, bool start) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                           QStringLiteral("/org/freedesktop/login1"),
                                                           QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("EmitSignal"));
        call << QStringLiteral("org.freedesktop.login1.Manager") << QString::fromUtf8(name) << QStringLiteral("b")
             << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(start))});
        QDBusMessage reply = connection().call(call, QDBus::Block, 3000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    static inline testsupport::PrivateBus* bus = nullptr;
    pid_t daemon = -1;
};

TEST_F(LogindSystemPowerTest, ALockIsHeldUntilTheSleepIsAllowedAndTakenAgainAfterTheWake) {
    startLogind();
    std::vector<SystemPower::Message> messages;
    SystemPower::Allow allow;
    LogindSystemPower power([&](SystemPower::Message m, SystemPower::Allow a) {
        messages.push_back(m);
        allow = std::move(a);
    }, {bus->address()});
    ASSERT_TRUE(power.start());
    EXPECT_TRUE(power.isRegistered());
    auto locks = inhibitors();
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].what, "sleep:shutdown");
    EXPECT_EQ(locks[0].who, "Vestagon");
    EXPECT_EQ(locks[0].mode, "delay");

    emitSignal("PrepareForSleep", true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], SystemPower::Message::willSleep);
    testsupport::turnLoop(0.2);
    EXPECT_EQ(inhibitors().size(), 1u);  // held while the receiver finishes
    allow();
    EXPECT_TRUE(testsupport::waitUntil([&] { return inhibitors().empty(); }));
    allow();  // a second call does nothing

    emitSignal("PrepareForSleep", false);
    EXPECT_TRUE(testsupport::waitUntil([&] { return inhibitors().size() == 1; }));
    EXPECT_EQ(messages.size(), 1u);

    emitSignal("PrepareForShutdown", true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages[1], SystemPower::Message::willPowerOff);
    allow();
    EXPECT_TRUE(testsupport::waitUntil([&] { return inhibitors().empty(); }));
}

TEST_F(LogindSystemPowerTest, WithoutLogindTheRegistrationFailsSilently) {
    int messages = 0;
    LogindSystemPower power([&](SystemPower::Message, SystemPower::Allow) { ++messages; }, {bus->address()});
    EXPECT_FALSE(power.start());
    EXPECT_FALSE(power.isRegistered());
    EXPECT_EQ(messages, 0);
}

}  // namespace
}  // namespace platform
