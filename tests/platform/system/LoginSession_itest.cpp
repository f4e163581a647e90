// This login session against python3-dbusmock's logind template on a private system bus: a start that fails
// part-way ends the subscriptions it made, so no signal reaches a session that did not start. A bus that never
// answers, or that goes away under a watched session, leaves it blind and saying why.
#include "platform/system/LoginSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <vector>

#include "tests/support/LogindMock.h"
#include "tests/support/MockServiceTest.h"
#include "tests/support/MuteBus.h"

namespace platform {
namespace {

class LoginSessionTest : public testsupport::MockServiceTest {
protected:
    void SetUp() override {
        startMock("logind", "org.freedesktop.login1");
        logind = std::make_unique<testsupport::LogindMock>(bus->address());
        ASSERT_EQ(logind->call(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.DBus.Mock"),
                               QStringLiteral("AddSession"),
                               {QStringLiteral("c1"), QStringLiteral("seat0"), static_cast<quint32>(getuid()),
                                QStringLiteral("tester"), true}),
                  "");
    }
    void TearDown() override {
        logind.reset();
        MockServiceTest::TearDown();
    }

    /// The session's Lock and Unlock signals, its LockedHint on and off, and the manager's sleep and wake.
    void sendEverySignal() {
        const QString session = QStringLiteral("/org/freedesktop/login1/session/c1");
        const QString interface = QStringLiteral("org.freedesktop.login1.Session");
        ASSERT_EQ(logind->call(session, interface, QStringLiteral("Lock")), "");
        ASSERT_EQ(logind->call(session, interface, QStringLiteral("SetLockedHint"), {true}), "");
        ASSERT_EQ(logind->emitSignal("PrepareForSleep", true), "");
        ASSERT_EQ(logind->emitSignal("PrepareForSleep", false), "");
        ASSERT_EQ(logind->call(session, interface, QStringLiteral("Unlock")), "");
        ASSERT_EQ(logind->call(session, interface, QStringLiteral("SetLockedHint"), {false}), "");
    }

    std::unique_ptr<testsupport::LogindMock> logind;
};

TEST_F(LoginSessionTest, AStartThatFailsPartWayDeliversNoSignal) {
    // A session started whole is the yardstick: once it has had every signal, the others have had their chance.
    LoginSession whole({bus->address(), "c1"});
    whole.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return whole.isSettled(); }));
    ASSERT_TRUE(whole.isStarted()) << whole.problem();
    std::vector<SessionEvent::Kind> told;
    auto watchWhole = whole.events().sink([&](const SessionEvent& e) { told.push_back(e.kind); });

    // The first refused, then the last: either way the other four subscriptions had been made.
    for (const char* refused : {"Lock", "PrepareForShutdown"}) {
        std::vector<SessionEvent::Kind> delivered;
        LoginSession broken({bus->address(), "c1"});
        {
            ScopedRefusedSessionSignal refusal(refused);
            broken.start();
            ASSERT_TRUE(testsupport::waitUntil([&] { return broken.isSettled(); })) << refused;
        }
        EXPECT_FALSE(broken.isStarted()) << refused;
        EXPECT_EQ(broken.problem(), "the session's signals could not be subscribed to") << refused;
        EXPECT_TRUE(broken.sessionPath().isEmpty()) << refused;
        auto watchBroken = broken.events().sink([&](const SessionEvent& e) { delivered.push_back(e.kind); });

        told.clear();
        sendEverySignal();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return std::find(told.begin(), told.end(), SessionEvent::Kind::unlocked) != told.end();
        })) << refused;
        testsupport::turnLoop(0.3);
        EXPECT_TRUE(delivered.empty()) << refused << ": " << delivered.size() << " events reached it";
    }
}

TEST_F(LoginSessionTest, ABusThatNeverAnswersLeavesTheSessionBlindWithinTheBound) {
    testsupport::MuteBus mute(true);
    ASSERT_TRUE(mute.ready()) << mute.log();
    LoginSession session({mute.address, "c1"});
    std::vector<std::optional<std::string>> said;
    auto watching = session.blindness().sink([&](const std::optional<std::string>& why) { said.push_back(why); });
    session.start();
    EXPECT_FALSE(session.isSettled());  // it goes on off the main actor
    ASSERT_TRUE(testsupport::waitUntil([&] { return session.isSettled(); }, busAnswerTimeoutMs / 1000.0 + 10));
    EXPECT_FALSE(session.isStarted());
    EXPECT_EQ(session.problem(), "the system bus did not answer");
    EXPECT_EQ(said, (std::vector<std::optional<std::string>>{std::nullopt, "the system bus did not answer"}));
}

TEST_F(LoginSessionTest, ABusThatGoesAwayUnderAWatchedSessionLeavesItBlindAndSaysWhy) {
    testsupport::PrivateBus own(testsupport::PrivateBus::Kind::system);
    own.startMockTemplate("logind");
    ASSERT_TRUE(own.waitForName("org.freedesktop.login1"));
    {
        testsupport::LogindMock ownLogind(own.address(), "own-logind-mock");
        ASSERT_EQ(ownLogind.call(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.DBus.Mock"),
                                 QStringLiteral("AddSession"),
                                 {QStringLiteral("c1"), QStringLiteral("seat0"), static_cast<quint32>(getuid()),
                                  QStringLiteral("tester"), true}),
                  "");
    }
    LoginSession session({own.address(), "c1"});
    std::vector<std::optional<std::string>> said;
    auto watching = session.blindness().sink([&](const std::optional<std::string>& why) { said.push_back(why); });
    session.start();
    // Finished on the spot, without the loop: watched from then on.
    ASSERT_TRUE(session.finishStart(std::chrono::seconds(10)));
    ASSERT_TRUE(session.isStarted()) << session.problem();

    ASSERT_EQ(::kill(own.daemonPid(), SIGKILL), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !session.isStarted(); }, 10));
    EXPECT_EQ(session.problem(), "the system bus went away");
    EXPECT_EQ(said, (std::vector<std::optional<std::string>>{std::nullopt, "the system bus went away"}));
}

}  // namespace
}  // namespace platform
