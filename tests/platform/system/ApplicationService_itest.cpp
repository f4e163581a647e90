// The program's name on a private session bus: the first copy owns it and answers org.freedesktop.Application,
// a second copy finds it taken and hands its links over; and the widget host's reload signal.
#include "platform/system/ApplicationService.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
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
    /// Hands over from another thread (the call blocks, and this thread must answer it); true when handed.
    static bool handOverAside(const std::string& id, std::vector<std::string> uris) {
        return handOverAside(id, std::move(uris), {}) == ApplicationService::HandOver::handed;
    }
    static ApplicationService::HandOver handOverAside(const std::string& id, std::vector<std::string> uris,
                                                      ApplicationService::Patience patience) {
        auto answered = ApplicationService::HandOver::unanswered;
        std::atomic<bool> done = false;
        std::thread aside([&] {
            answered = ApplicationService::handOver(id, uris, patience);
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

/// An owner of the name that answers each Open with `refusal` until it has refused `refusals` calls, then
/// takes the links.
class RefusingOwner final : public QDBusVirtualObject {
public:
    RefusingOwner(int refusals, QDBusError::ErrorType refusal) : refusals_(refusals), refusal_(refusal) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Open") return false;
        ++calls;
        if (calls <= refusals_) {
            connection.send(message.createErrorReply(refusal_, "1 of 1 left out: too many links are waiting"));
        } else {
            taken = message.arguments().value(0).toStringList();
            connection.send(message.createReply());
        }
        return true;
    }
    int calls = 0;
    QStringList taken;

private:
    const int refusals_;
    const QDBusError::ErrorType refusal_;
};

TEST_F(ApplicationServiceTest, AHandOverToldToCallAgainCallsAgainUntilTakenOrItsPatienceIsSpent) {
    using HandOver = ApplicationService::HandOver;
    struct Case {
        const char* name;
        int refusals;
        QDBusError::ErrorType refusal;
        std::chrono::milliseconds bound;
        HandOver outcome;
        int calls;  // at least
    };
    const Case cases[] = {
        {"busy three times, then taken", 3, QDBusError::LimitsExceeded, std::chrono::milliseconds(3000),
         HandOver::handed, 4},
        {"busy past the bound", 1000, QDBusError::LimitsExceeded, std::chrono::milliseconds(300), HandOver::refused, 3},
        {"another error is not called again", 1000, QDBusError::AccessDenied, std::chrono::milliseconds(3000),
         HandOver::unanswered, 1},
    };
    int round = 0;
    for (const auto& c : cases) {
        // A name of its own each round, so that none waits for the last owner to let go.
        const std::string id = "com.quorix.vestagon.busy" + std::to_string(++round);
        const auto path = QString::fromStdString(ApplicationService::objectPath(id));
        const auto name = QString::fromStdString(id);
        auto owner = QDBusConnection::connectToBus(QString::fromStdString(bus->address()), name);
        RefusingOwner object(c.refusals, c.refusal);
        ASSERT_TRUE(owner.registerVirtualObject(path, &object));
        ASSERT_TRUE(owner.registerService(name));
        const auto outcome = handOverAside(id, {"vestagon://turn-on"},
                                           {.bound = c.bound, .firstPause = std::chrono::milliseconds(20)});
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_GE(object.calls, c.calls) << c.name;
        if (c.outcome == HandOver::unanswered) {
            EXPECT_EQ(object.calls, 1) << c.name;
        }
        EXPECT_EQ(object.taken, outcome == HandOver::handed ? QStringList{"vestagon://turn-on"} : QStringList{})
            << c.name;
        owner.unregisterObject(path);
        QDBusConnection::disconnectFromBus(name);
    }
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
