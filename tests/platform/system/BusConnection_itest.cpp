// Which bus a live backend opens when the environment names none: the user's bus at its standard place. And
// a bus that takes the connection but never answers, or goes away while it is asked: the open costs a bounded
// wait, off the main actor for a backend that opens in the background, and never the process.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/MuteBus.h"
#include "tests/support/PrivateBus.h"

namespace platform {
namespace {

/// A listening unix socket at `path`, closed with the object.
struct ListeningSocket {
    int fd = -1;
    explicit ListeningSocket(const std::filesystem::path& path) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        ::listen(fd, 1);
    }
    ~ListeningSocket() { ::close(fd); }
};

TEST(BusConnectionTest, WithoutTheVariableTheSessionBusIsTheSocketInTheRuntimeFolder) {
    testsupport::TempDir runtime;
    std::filesystem::create_directories(runtime / "with space");
    testsupport::ScopedEnv noVariable("DBUS_SESSION_BUS_ADDRESS", "");

    struct Case {
        const char* name;
        std::filesystem::path folder;
        bool socket;
        std::string expected;
    };
    std::ofstream(runtime / "with space" / "bus") << "not a socket";
    const Case cases[] = {
        {"a socket there", runtime.path(), true, "unix:path=" + (runtime / "bus").string()},
        {"a file there", runtime / "with space", false, ""},
        {"nothing there", runtime / "missing", false, ""},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnv folder("XDG_RUNTIME_DIR", c.folder.string());
        std::optional<ListeningSocket> listening;
        if (c.socket) listening.emplace(c.folder / "bus");
        EXPECT_EQ(busAddress(BusKind::session), c.expected) << c.name;
    }

    // Characters outside the address syntax are escaped.
    testsupport::TempDir odd;
    auto folder = odd / "a b,c";
    std::filesystem::create_directories(folder);
    ListeningSocket listening(folder / "bus");
    testsupport::ScopedEnv oddFolder("XDG_RUNTIME_DIR", folder.string());
    EXPECT_EQ(busAddress(BusKind::session), "unix:path=" + odd.path().string() + "/a%20b%2cc/bus");

    // The variable, when set, wins.
    testsupport::ScopedEnv variable("DBUS_SESSION_BUS_ADDRESS", "unix:path=/elsewhere");
    EXPECT_EQ(busAddress(BusKind::session), "unix:path=/elsewhere");
}

TEST(BusConnectionTest, ABackendReachesTheSessionBusAtItsStandardPlace) {
    testsupport::ensureLiveRuntime();
    testsupport::PrivateBus bus;
    // The private bus's socket, where the service manager would put the user's bus.
    const std::string& address = bus.address();
    ASSERT_EQ(address.rfind("unix:path=", 0), 0u) << address;
    std::string socket = address.substr(10, address.find(',') - 10);
    testsupport::TempDir runtime;
    std::filesystem::create_symlink(socket, runtime / "bus");
    testsupport::ScopedEnv folder("XDG_RUNTIME_DIR", runtime.path().string());
    testsupport::ScopedEnv noVariable("DBUS_SESSION_BUS_ADDRESS", "");

    ScopedLogCapture log;
    const QString name = uniqueConnectionName("bus-test", this);
    {
        QDBusConnection connection = openBus(BusKind::session, {}, name, "test");
        EXPECT_TRUE(connection.isConnected());
        EXPECT_TRUE(connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));
    }
    QDBusConnection::disconnectFromBus(name);
    EXPECT_FALSE(log.contains("no session bus"));

    testsupport::ScopedEnv emptyFolder("XDG_RUNTIME_DIR", (runtime / "none").string());
    {
        QDBusConnection none = openBus(BusKind::session, {}, name, "test");
        EXPECT_FALSE(none.isConnected());
    }
    QDBusConnection::disconnectFromBus(name);
    EXPECT_TRUE(log.contains("test: no session bus"));
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(BusConnectionTest, ABusThatNeverAnswersCostsTheBoundOnceAndThenFailsAtOnce) {
    testsupport::ensureLiveRuntime();
    struct Case {
        const char* name;
        bool sasl;
    };
    const Case cases[] = {{"authenticated, Hello unanswered", true}, {"the authentication unanswered", false}};
    for (const auto& c : cases) {
        testsupport::MuteBus mute(c.sasl);
        ASSERT_TRUE(mute.ready()) << mute.log();
        ScopedLogCapture log;
        const QString first = uniqueConnectionName("mute-first", &c);
        auto started = std::chrono::steady_clock::now();
        BusOpening opening = tryOpenBus(BusKind::system, mute.address, first, "test", 500);
        const double took = secondsSince(started);
        EXPECT_FALSE(opening.connection.isConnected()) << c.name;
        EXPECT_EQ(opening.problem, "the system bus did not answer") << c.name;
        // The bound, and no more than a busy machine adds to it (before, Qt waited 25 s and aborted).
        EXPECT_GE(took, 0.45) << c.name;
        EXPECT_LT(took, 0.5 + 2.0) << c.name;
        EXPECT_TRUE(log.contains("test: the system bus did not answer within 500 ms")) << c.name;

        // The next backend to open it is told at once.
        const QString second = uniqueConnectionName("mute-second", &c);
        started = std::chrono::steady_clock::now();
        BusOpening again = tryOpenBus(BusKind::system, mute.address, second, "again", 500);
        EXPECT_LT(secondsSince(started), 0.4) << c.name;
        EXPECT_EQ(again.problem, "the system bus did not answer") << c.name;
        QDBusConnection::disconnectFromBus(first);
        QDBusConnection::disconnectFromBus(second);
    }
}

TEST(BusConnectionTest, ABusThatGoesAwayWhileItIsAskedIsNoBusAndTheProcessRunsOn) {
    testsupport::ensureLiveRuntime();
    testsupport::MuteBus mute(true);
    ASSERT_TRUE(mute.ready()) << mute.log();
    const QString name = uniqueConnectionName("vanishing", this);
    auto opened = std::async(std::launch::async,
                             [&] { return tryOpenBus(BusKind::system, mute.address, name, "test", 20'000); });
    ASSERT_TRUE(testsupport::waitFor([&] { return mute.held() >= 1; }, 10)) << mute.log();
    const auto ended = std::chrono::steady_clock::now();
    mute.end();
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_LT(secondsSince(ended), 10.0);
    const BusOpening opening = opened.get();
    EXPECT_FALSE(opening.connection.isConnected());
    EXPECT_EQ(opening.problem, "no system bus");
    QDBusConnection::disconnectFromBus(name);
}

TEST(BusConnectionTest, AnOpeningInTheBackgroundNeverHoldsTheMainActor) {
    testsupport::ensureLiveRuntime();
    testsupport::MuteBus mute(true);
    ASSERT_TRUE(mute.ready()) << mute.log();
    // The main actor's turns, as a timer that should fire every 20 ms sees them.
    auto last = std::chrono::steady_clock::now();
    double longestGap = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, secondsSince(last));
        last = std::chrono::steady_clock::now();
    });
    ticks.start(20);

    // Two backends open the mute bus one after the other: the first waits out the bound off the main actor,
    // the second is then told at once.
    std::optional<bool> firstReady;
    std::optional<bool> secondReady;
    BusClient first(BusKind::system, "background-first", this);
    BusClient second(BusKind::system, "background-second", this);
    const auto started = std::chrono::steady_clock::now();
    first.openInBackground(mute.address, "first", nullptr, [&](bool connected) { firstReady = connected; });
    second.openInBackground(mute.address, "second", nullptr, [&](bool connected) { secondReady = connected; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return firstReady && secondReady; }, busAnswerTimeoutMs / 1000.0 + 10));
    const double took = secondsSince(started);
    EXPECT_FALSE(*firstReady);
    EXPECT_FALSE(*secondReady);
    EXPECT_EQ(first.problem(), "the system bus did not answer");
    EXPECT_EQ(second.problem(), "the system bus did not answer");
    EXPECT_GE(took, busAnswerTimeoutMs / 1000.0 - 0.1);
    EXPECT_LT(took, busAnswerTimeoutMs / 1000.0 + 3.0) << "the second waited out the bound again";
    // A loaded machine delays a turn now and then, never for the bound.
    EXPECT_LT(longestGap, 1.0);
}

TEST(BusConnectionTest, AConnectionWhoseBusDaemonEndsIsToldToItsClient) {
    testsupport::ensureLiveRuntime();
    testsupport::PrivateBus own(testsupport::PrivateBus::Kind::system);
    BusClient client(BusKind::system, "losing", this);
    std::optional<bool> ready;
    client.openInBackground(own.address(), "test", nullptr, [&](bool connected) { ready = connected; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return ready.has_value(); }, 10));
    ASSERT_TRUE(*ready) << client.problem();
    int lost = 0;
    client.whenLost([&] { ++lost; });
    ASSERT_EQ(::kill(own.daemonPid(), SIGKILL), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return lost > 0; }, 10));
    testsupport::turnLoop(0.2);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(client->isConnected());
}

}  // namespace
}  // namespace platform
