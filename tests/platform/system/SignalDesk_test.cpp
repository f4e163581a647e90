// The signal desk: a signal keeps the time it reached the desk's thread, whenever the main actor takes it.
#include <gtest/gtest.h>

#include <QDBusMessage>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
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

// Sleeps (S) and wakes (W) folded back, unlocks (U) not. A desk over such a stream, fed while the main actor is
// busy: `feed` delivers its letters, and `taken` reads what the main actor got, a sleep or wake in lower case when
// the desk said a later one queued behind it had undone it.
class FoldingDesk {
public:
    FoldingDesk() {
        QDBusConnection none(QStringLiteral("no-bus"));
        const BusObject manager{QStringLiteral("org.freedesktop.login1"), path, interface};
        (void)desk_.subscribe(
            none, manager, QStringLiteral("PrepareForSleep"),
            [this](const QDBusMessage& message, Date) {
                const char k = message.arguments().value(0).toBool() ? 'S' : 'W';
                taken += desk_.overtaken() ? static_cast<char>(k - 'A' + 'a') : k;
            },
            SignalDesk::Fold::back);
        (void)desk_.subscribe(none, manager, QStringLiteral("Unlock"),
                              [this](const QDBusMessage&, Date) { taken += desk_.overtaken() ? 'u' : 'U'; });
    }
    void feed(std::string_view letters) {
        for (const char k : letters) {
            if (k == 'U') {
                desk_.deliver(QDBusMessage::createSignal(path, interface, QStringLiteral("Unlock")));
                continue;
            }
            auto message = QDBusMessage::createSignal(path, interface, QStringLiteral("PrepareForSleep"));
            message << (k == 'S');
            desk_.deliver(message);
        }
    }

    std::string taken;

private:
    SignalDesk desk_{"test"};
};

TEST_F(SignalDeskTest, ASleepAndItsWakeNotTakenYetFoldIntoTheNextSleepButNeverAcrossAnotherSignal) {
    struct Case {
        const char* name;
        const char* arrived;
        const char* taken;
    };
    const Case cases[] = {
        {"a sleep and its wake", "SW", "sW"},
        {"a sleep, its wake and the next sleep", "SWS", "S"},
        {"a storm ending awake", "SWSWSWSW", "sW"},
        {"a storm ending asleep", "SWSWSWS", "S"},
        {"a storm starting with a wake", "WSWSW", "W"},
        {"the same twice: nothing folds", "SSW", "ssW"},
        {"an unlock between two pairs", "SWUSW", "swUsW"},
        {"storms on both sides of an unlock", "SWSWUSWSW", "swUsW"},
        {"an unlock between a sleep and its wake", "SUWS", "sUwS"},
        {"an unlock after each sleep", "SUWSUW", "sUwsUW"},
    };
    for (const auto& c : cases) {
        FoldingDesk desk;
        desk.feed(c.arrived);
        rt.runUntilIdle();
        EXPECT_EQ(desk.taken, c.taken) << c.name;
        // Once taken, nothing is left to fold into: the next sleep is taken as it comes.
        desk.feed("S");
        rt.runUntilIdle();
        EXPECT_EQ(desk.taken, std::string(c.taken) + "S") << c.name;
    }
}

TEST_F(SignalDeskTest, EveryRunOfSleepsAndWakesBetweenOtherSignalsEndsOnItsLastOneAndKeepsTheirOrder) {
    // Every stream of up to seven sleeps, wakes and unlocks, fed while the main actor is busy.
    const std::string letters = "SWU";
    std::vector<std::string> streams{""};
    for (std::size_t n = 0; n < streams.size(); ++n)
        if (streams[n].size() < 7)
            for (const char k : letters) streams.push_back(streams[n] + k);
    // The runs between unlocks, each reduced to its last sleep or wake (or nothing).
    auto runEnds = [](const std::string& stream) {
        std::string ends;
        char last = 0;
        for (const char k : stream) {
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(k)));
            if (upper != 'U') {
                last = upper;
                continue;
            }
            if (last) ends += last;
            ends += 'U';
            last = 0;
        }
        if (last) ends += last;
        return ends;
    };
    // One desk for all: once the main actor has taken everything, nothing is left to fold into.
    FoldingDesk desk;
    for (const auto& arrived : streams) {
        desk.taken.clear();
        desk.feed(arrived);
        rt.runUntilIdle();
        EXPECT_EQ(runEnds(desk.taken), runEnds(arrived)) << arrived << " taken as " << desk.taken;
        // A sleep or wake is marked undone only when a later one with the other state was taken after it.
        for (std::size_t i = 0; i < desk.taken.size(); ++i) {
            const char k = desk.taken[i];
            if (k != 's' && k != 'w') continue;
            const char other = k == 's' ? 'W' : 'S';
            EXPECT_NE(desk.taken.find_first_of(std::string{other, static_cast<char>(other - 'A' + 'a')}, i + 1),
                      std::string::npos)
                << arrived << " taken as " << desk.taken;
        }
    }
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
