// The program's name on a private session bus: the first copy owns it and answers org.freedesktop.Application,
// a second copy finds it taken and hands its links over; and the widget host's reload signal.
#include "platform/system/ApplicationService.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <set>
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
    auto record = [&](const std::vector<std::string>& uris) {
        opened.push_back(uris);
        return uris.size();
    };
    ApplicationService first("com.quorix.vestagon", {.activate = [&] { ++activations; }, .open = record});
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

TEST_F(ApplicationServiceTest, AFloodFromManyConnectionsCrowdsOutNoOtherCallerAndEachCallIsToldWhatBecameOfItsLinks) {
    std::vector<std::vector<std::string>> opened;
    int activations = 0;
    auto record = [&](const std::vector<std::string>& uris) {
        opened.push_back(uris);
        return uris.size();
    };
    ApplicationService service("com.quorix.vestagon.flood", {.activate = [&] { ++activations; }, .open = record});
    ASSERT_EQ(service.claim(), ApplicationService::Claim::owned);
    auto call = [](const char* member) {
        return QDBusMessage::createMethodCall("com.quorix.vestagon.flood", "/com/quorix/vestagon/flood",
                                              "org.freedesktop.Application", member);
    };
    // One flooder over twelve connections, each sending 10 calls of 16 links of its own and asking for answers;
    // and 2,000 calls from one more connection that asks for none, half of them activations.
    struct Sent {
        std::vector<QString> links;
        QDBusPendingCall pending;
    };
    std::vector<Sent> sent;
    std::vector<QString> names;
    for (int c = 0; c < 12; ++c) {
        names.push_back(QStringLiteral("flooder-%1").arg(c));
        auto flooder = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), names.back());
        ASSERT_TRUE(flooder.isConnected());
        for (int n = 0; n < 10; ++n) {
            QStringList links;
            for (int i = 0; i < 16; ++i) links << QStringLiteral("vestagon://open?%1-%2-%3").arg(c).arg(n).arg(i);
            auto open = call("Open");
            open << links << QVariantMap{};
            sent.push_back({{links.begin(), links.end()}, flooder.asyncCall(open, 60'000)});
        }
    }
    names.push_back(QStringLiteral("silent-flooder"));
    auto silent = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), names.back());
    for (int i = 0; i < 2000; ++i) {
        auto message = call(i % 2 ? "Open" : "Activate");
        if (i % 2)
            message << QStringList{QStringLiteral("vestagon://open?silent-%1").arg(i)} << QVariantMap{};
        else
            message << QVariantMap{};
        ASSERT_TRUE(silent.send(message));
    }
    // The owner's links, from a connection of its own, are taken and answered as taken.
    EXPECT_TRUE(handOverAside("com.quorix.vestagon.flood", {"vestagon://turn-on", "vestagon://signed-in?t=T&s=S"}));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return std::all_of(sent.begin(), sent.end(), [](const Sent& s) { return s.pending.isFinished(); }); },
        60));

    std::set<QString> handed;
    for (const auto& batch : opened) {
        EXPECT_LE(batch.size(), 16u) << "a batch holds 16 links at most";
        for (const auto& link : batch) handed.insert(QString::fromStdString(link));
    }
    EXPECT_TRUE(handed.contains("vestagon://turn-on"));
    EXPECT_TRUE(handed.contains("vestagon://signed-in?t=T&s=S"));
    EXPECT_GE(activations, 1);
    // Each flooding call's answer tells what became of its own links: done only when every one was handed
    // over, otherwise an error that counts those left out.
    int done = 0, refused = 0;
    for (const auto& s : sent) {
        const auto reply = s.pending.reply();
        const auto taken = std::count_if(s.links.begin(), s.links.end(),
                                         [&](const QString& l) { return handed.contains(l); });
        if (reply.type() == QDBusMessage::ReplyMessage) {
            ++done;
            EXPECT_EQ(taken, 16) << "answered done with " << 16 - taken << " of its links left out";
        } else {
            ++refused;
            EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.LimitsExceeded")
                << reply.errorMessage().toStdString();
            EXPECT_TRUE(reply.errorMessage().startsWith(QStringLiteral("%1 of 16 left out").arg(16 - taken)))
                << reply.errorMessage().toStdString() << ", with " << taken << " taken";
        }
    }
    EXPECT_GT(done, 0) << "every connection of the flood is heard too";
    EXPECT_GT(refused, 0);
    for (const auto& name : names) QDBusConnection::disconnectFromBus(name);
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
