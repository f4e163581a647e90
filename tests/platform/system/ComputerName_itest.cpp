// The computer's name from a hostname1 of our own (tests/support/dbusmock/hostname1.py) on a private system bus.
#include "platform/system/ComputerName.h"

#include <gtest/gtest.h>

#include "tests/support/MockServiceTest.h"

namespace platform {
namespace {

class ComputerDisplayNameTest : public testsupport::MockServiceTest {
protected:
    void startHostname(const std::string& parametersJson) {
        startMock(VESTAGON_SOURCE_DIR "/tests/support/dbusmock/hostname1.py", "org.freedesktop.hostname1",
                  parametersJson);
    }
    void setPrettyName(const std::string& name) {
        auto pid = bus->startService({"/usr/bin/gdbus", "call", "--system", "--dest", "org.freedesktop.hostname1",
                                      "--object-path", "/org/freedesktop/hostname1", "--method",
                                      "org.freedesktop.hostname1.Mock.SetPrettyName", name});
        ASSERT_TRUE(testsupport::waitUntil([&] { return bus->serviceLog(pid).find("()") != std::string::npos; }, 5))
            << bus->serviceLog(pid);
        bus->stopService(pid);
    }
};

TEST_F(ComputerDisplayNameTest, ThePrettyNameIsReadAndFollowedThroughItsChanges) {
    startHostname(R"({"pretty": "Ada's Laptop"})");
    HostnameSource source(bus->address());
    EXPECT_EQ(source.computerName(), "Ada's Laptop");
    setPrettyName("Studio");
    EXPECT_TRUE(testsupport::waitUntil([&] { return source.prettyName() == std::optional<std::string>("Studio"); }, 5));
    EXPECT_EQ(source.computerName(), "Studio");
    // A blank pretty name gives the host name.
    setPrettyName(" \t ");
    EXPECT_TRUE(testsupport::waitUntil([&] { return source.prettyName() == std::optional<std::string>(" \t "); }, 5));
    EXPECT_EQ(source.computerName(), hostName());
}

TEST_F(ComputerDisplayNameTest, WithoutTheServiceTheHostNameIsUsedWithinASecond) {
    auto started = std::chrono::steady_clock::now();
    HostnameSource source(bus->address());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_EQ(source.prettyName(), std::nullopt);
    ASSERT_TRUE(hostName());
    EXPECT_EQ(source.computerName(), hostName());
}

}  // namespace
}  // namespace platform
