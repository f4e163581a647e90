// Which bus a live backend opens when the environment names none: the user's bus at its standard place.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <cstring>
#include <fstream>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"
#include "tests/support/LiveLoop.h"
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

}  // namespace
}  // namespace platform
