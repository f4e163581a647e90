// The signal desk: a signal keeps the time it reached the desk's thread, whenever the main actor takes it.
#include <gtest/gtest.h>

#include <QDBusMessage>

#include <optional>
#include <string>
#include <vector>

#include "platform/system/SignalDesk.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/VirtualTime.h"

namespace platform {
namespace {

const QString path = QStringLiteral("/org/freedesktop/login1/session/c1");
const QString interface = QStringLiteral("org.freedesktop.login1.Session");

class SignalDeskTest : public testsupport::VirtualTimeTest {
protected:
    SignalDeskTest() { testsupport::ensureCoreApplication(); }

    struct Taken {
        std::string signal;
        Date arrived;
        Date handled;
    };
    std::vector<Taken> taken;

    SignalDesk::Handler record() {
        return [this](const QDBusMessage& message, Date arrived) {
            taken.push_back({message.member().toStdString(), arrived, Date::now()});
        };
    }
    /// Subscribes on a bus that is not connected: the match is refused, the handler is kept all the same.
    void subscribe(SignalDesk& desk, const char* signal) {
        QDBusConnection none(QStringLiteral("no-bus"));
        (void)desk.subscribe(none, {QStringLiteral("org.freedesktop.login1"), path, interface},
                             QString::fromLatin1(signal), record());
    }
    static QDBusMessage signal(const char* name) {
        return QDBusMessage::createSignal(path, interface, QString::fromLatin1(name));
    }
};

TEST_F(SignalDeskTest, SignalsTakenWhileTheMainActorIsBusyKeepTheTimesTheyArrivedInTheirOrder) {
    SignalDesk desk("test");
    subscribe(desk, "Lock");
    subscribe(desk, "Unlock");
    const Date start = Date::now();

    // The lock arrives; 5 s later the unlock, while the main actor is busy and takes neither.
    desk.deliver(signal("Lock"));
    rt.virtualClock().advance(5);
    desk.deliver(signal("Unlock"));
    desk.deliver(signal("Unknown"));  // nothing subscribed to it
    rt.virtualClock().advance(1.8);
    EXPECT_TRUE(taken.empty());

    // The main actor gets to them 1.8 s after the unlock came.
    rt.runUntilIdle();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].signal, "Lock");
    EXPECT_NEAR(taken[0].arrived.since(start), 0, 1e-6);
    EXPECT_EQ(taken[1].signal, "Unlock");
    EXPECT_NEAR(taken[1].arrived.since(start), 5, 1e-6);
    EXPECT_NEAR(taken[1].handled.since(start), 6.8, 1e-6);
}

TEST_F(SignalDeskTest, ASignalTheMainActorHadNotTakenWhenTheDeskWentIsDropped) {
    {
        SignalDesk desk("test");
        subscribe(desk, "Unlock");
        desk.deliver(signal("Unlock"));
    }
    rt.runUntilIdle();
    EXPECT_TRUE(taken.empty());
}

}  // namespace
}  // namespace platform
