// The program's name on a private session bus: the first copy owns it and answers org.freedesktop.Application,
// a second copy finds it taken and hands its links over; and the widget host's reload signal.
#include "platform/system/ApplicationService.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <thread>

#include "platform/system/WidgetTimelines.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"

namespace platform {
namespace {

class ApplicationServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::session);
        testsupport::ensureLiveRuntime();
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }
    /// Hands over from another thread (the call blocks, and this thread must answer it).
    static bool handOverAside(const std::string& id, std::vector<std::string> uris) {
        bool answered = false;
        std::atomic<bool> done = false;
        std::thread aside([&] {
            answered = ApplicationService::handOver(id, uris);
            done = true;
        });
        testsupport::waitUntil([&] { return done.load(); }, 10);
        aside.join();
        return answered;
    }
    static inline testsupport::PrivateBus* bus = nullptr;
};

TEST_F(ApplicationServiceTest, TheFirstCopyOwnsTheNameAndASecondHandsItsLinksOver) {
    std::vector<std::vector<std::string>> opened;
    int activations = 0;
    ApplicationService first("com.quorix.vestagon", {.activate = [&] { ++activations; },
                                                     .open = [&](const auto& uris) { opened.push_back(uris); }});
    ASSERT_EQ(first.claim(), ApplicationService::Claim::owned);
    ApplicationService second("com.quorix.vestagon", {});
    EXPECT_EQ(second.claim(), ApplicationService::Claim::taken);

    EXPECT_TRUE(handOverAside("com.quorix.vestagon", {"vestagon://turn-on", "vestagon://open"}));
    testsupport::waitUntil([&] { return !opened.empty(); }, 5);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::vector<std::string>{"vestagon://turn-on", "vestagon://open"}));
    EXPECT_TRUE(handOverAside("com.quorix.vestagon", {}));
    testsupport::waitUntil([&] { return activations > 0; }, 5);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(opened.size(), 1u);
    // Nobody owns another name: nothing answers.
    EXPECT_FALSE(handOverAside("com.quorix.nobody", {"vestagon://open"}));
    EXPECT_EQ(ApplicationService::objectPath("com.quorix.vestagon"), "/com/quorix/vestagon");
}

TEST_F(ApplicationServiceTest, AFloodOfCallsIsHandedOnInAFewBatchesAndOtherSendersAreStillHeard) {
    std::vector<std::vector<std::string>> opened;
    int activations = 0;
    ApplicationService service(
        "com.quorix.vestagon.flood",
        {.activate = [&] { ++activations; }, .open = [&](const auto& uris) { opened.push_back(uris); }});
    ASSERT_EQ(service.claim(), ApplicationService::Claim::owned);
    // 2,000 calls from one sender, no answer asked for: half the same link, half each its own.
    auto flooder = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "flooder");
    ASSERT_TRUE(flooder.isConnected());
    for (int i = 0; i < 2000; ++i) {
        auto call = QDBusMessage::createMethodCall("com.quorix.vestagon.flood", "/com/quorix/vestagon/flood",
                                                   "org.freedesktop.Application", i % 2 ? "Open" : "Activate");
        QString link = i % 4 == 1 ? QStringLiteral("vestagon://open") : QStringLiteral("vestagon://open?%1").arg(i);
        if (i % 2)
            call << QStringList{link} << QVariantMap{};
        else
            call << QVariantMap{};
        ASSERT_TRUE(flooder.send(call));
    }
    testsupport::turnLoop(1.0);
    // Another sender is heard all the same.
    EXPECT_TRUE(handOverAside("com.quorix.vestagon.flood", {"vestagon://turn-on"}));
    testsupport::waitUntil([&] { return !opened.empty() && opened.back().back() == "vestagon://turn-on"; }, 5);

    std::size_t links = 0;
    for (const auto& batch : opened) links += batch.size();
    EXPECT_LE(opened.size(), 3u) << "the handlers run once per batch, not once per call";
    EXPECT_LE(activations, 2);
    EXPECT_LE(links, 9u) << "one sender is heard 8 times at most in 10 s";
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().back(), "vestagon://turn-on");
    QDBusConnection::disconnectFromBus("flooder");
}

TEST_F(ApplicationServiceTest, TheNameIsFreeAgainOnceTheOwnerIsGone) {
    {
        ApplicationService owner("com.quorix.vestagon.again", {});
        ASSERT_EQ(owner.claim(), ApplicationService::Claim::owned);
    }
    testsupport::turnLoop(0.1);
    ApplicationService next("com.quorix.vestagon.again", {});
    EXPECT_EQ(next.claim(), ApplicationService::Claim::owned);
}

TEST_F(ApplicationServiceTest, TheReloadSignalGoesFromTheConnectionThatOwnsTheName) {
    pid_t monitor = bus->startService(
        {"dbus-monitor", "--address", bus->address(), "type='signal',interface='com.quorix.vestagon.Widgets'"});
    testsupport::turnLoop(0.5);  // the monitor is listening
    ApplicationService service("com.quorix.vestagon.reloads", {});
    SessionBusWidgetTimelines timelines(service);
    EXPECT_FALSE(timelines.reloadAllTimelines()) << "nothing is sent before the name is owned";
    ASSERT_EQ(service.claim(), ApplicationService::Claim::owned);
    EXPECT_TRUE(timelines.reloadAllTimelines());
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return bus->serviceLog(monitor).find("member=ReloadAllTimelines") != std::string::npos; }, 5))
        << bus->serviceLog(monitor);
    const std::string log = bus->serviceLog(monitor);
    EXPECT_NE(log.find("path=/com/quorix/vestagon/Widgets"), std::string::npos);
    // The sender is the name's owner, the one sender the widget host obeys.
    const std::string owner = testsupport::commandOutput(
        "dbus-send --bus='" + bus->address() +
        "' --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.GetNameOwner string:com.quorix.vestagon.reloads | sed -n 's/.*string "
        "\"\\(.*\\)\"/\\1/p'");
    ASSERT_FALSE(owner.empty());
    EXPECT_NE(log.find("sender=" + owner.substr(0, owner.find('\n')) + " "), std::string::npos) << log << owner;
    bus->stopService(monitor);
}

}  // namespace
}  // namespace platform
