// A storm of sleeps and wakes: logind, faulty, announces thousands of sleeps and wakes within seconds while the
// guard is on, and someone unlocks in the middle of it. The unlock is kept within its own second or so of its
// signal, the storm costs the service a handful of check-ins, and the program comes out of it awake: its last
// check-in says so and its delay lock is held again.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/LogindMock.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::waitFor;

constexpr int chunks = 30;
constexpr int pairsPerChunk = 100;

/// Asks the logind mock, over a connection of its own, to announce `pairs` sleeps each followed by its wake,
/// from logind's own name and as fast as it can.
class StormCaller {
public:
    StormCaller(const std::string& address, const char* name)
        : name_(QString::fromUtf8(name)), bus_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {}
    ~StormCaller() { QDBusConnection::disconnectFromBus(name_); }
    StormCaller(const StormCaller&) = delete;
    StormCaller& operator=(const StormCaller&) = delete;

    /// Gives the mock its storm method; empty when it took it, else what went wrong.
    std::string install() {
        auto call = mockCall(QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        call << stormInterface() << QStringLiteral("Storm") << QStringLiteral("u") << QString()
             << QStringLiteral(
                    "for i in range(args[0]):\n"
                    "    self.EmitSignal('org.freedesktop.login1.Manager', 'PrepareForSleep', 'b', [True])\n"
                    "    self.EmitSignal('org.freedesktop.login1.Manager', 'PrepareForSleep', 'b', [False])\n");
        return answer(call);
    }
    std::string storm(int pairs) {
        auto call = mockCall(stormInterface(), QStringLiteral("Storm"));
        call << static_cast<quint32>(pairs);
        return answer(call);
    }

private:
    static QString stormInterface() { return QStringLiteral("com.quorix.test.Storm"); }
    static QDBusMessage mockCall(const QString& interface, const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                              QStringLiteral("/org/freedesktop/login1"), interface, method);
    }
    std::string answer(const QDBusMessage& call) {
        QDBusMessage reply = bus_.call(call, QDBus::Block, 60'000);
        if (reply.type() == QDBusMessage::ReplyMessage) return {};
        return reply.errorMessage().toStdString();
    }

    QString name_;
    QDBusConnection bus_;
};

/// The CPU seconds the program's main thread has used (user and system), from the kernel's count.
double mainThreadSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the name in parentheses: state is the 3rd, utime and stime the 14th and 15th.
    auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; n <= 15 && rest >> field; ++n)
        if (n >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::size_t unlocksIn(const std::optional<platform::Json>& state) {
    if (!state || !state->contains("events") || !(*state)["events"].is_array()) return 0;
    return (*state)["events"].size();
}

TEST(SleepStormTest, AnUnlockInAStormOfSleepsIsKeptInItsOwnSecondAndTheStormCostsAFewCheckIns) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    auto& service = desktop.service();
    testsupport::LogindMock logind(desktop.systemBus().address(), "e2e-storm-logind");
    auto delayLocks = [&] {
        int count = 0;
        for (const auto& i : logind.inhibitors())
            if (i.who == "Vestagon" && i.mode == "delay" && i.what.find("sleep") != std::string::npos) ++count;
        return count;
    };
    ASSERT_TRUE(waitFor([&] { return delayLocks() == 1; }, 10)) << program.log();
    StormCaller caller(desktop.systemBus().address(), "e2e-storm-caller");
    ASSERT_EQ(caller.install(), "");
    ASSERT_TRUE(desktop.lock());
    const std::size_t unlocksBefore = unlocksIn(program.state());
    const std::size_t beatsBefore = service.requests("/api/watch/beat").size();
    const double cpuBefore = mainThreadSeconds(program.pid());

    // The storm, from a thread of its own; the unlock comes once half of it was announced.
    std::atomic<int> announced{0};
    std::string stormProblem;
    const auto stormStart = Clock::now();
    std::thread storm([&] {
        StormCaller own(desktop.systemBus().address(), "e2e-storm-thread");
        for (int i = 0; i < chunks && stormProblem.empty(); ++i) {
            stormProblem = own.storm(pairsPerChunk);
            ++announced;
        }
    });
    ASSERT_TRUE(waitFor([&] { return announced >= chunks / 2; }, 60));
    const auto unlocked = Clock::now();
    const bool unlockSent = desktop.unlock();
    const bool kept = program.waitForState([&](const platform::Json& s) { return unlocksIn(s) > unlocksBefore; }, 120);
    const double keptAfter = std::chrono::duration<double>(Clock::now() - unlocked).count();
    storm.join();
    const double stormSeconds = std::chrono::duration<double>(Clock::now() - stormStart).count();
    ASSERT_EQ(stormProblem, "");
    ASSERT_TRUE(unlockSent);
    ASSERT_TRUE(kept) << program.log();

    // Out of the storm: the last check-in says awake, and the delay lock is held for the next sleep.
    auto lastBeatAwake = [&] {
        auto beats = service.requests("/api/watch/beat");
        if (beats.size() <= beatsBefore) return false;
        auto last = e2e::jsonBody(beats.back());
        return last.value("on", false) && !last.value("sleeping", true) &&
               service.answeredCount("/api/watch/beat") == beats.size();
    };
    ASSERT_TRUE(waitFor(lastBeatAwake, 30)) << program.log();
    EXPECT_TRUE(waitFor([&] { return delayLocks() == 1; }, 10)) << program.log();
    const std::size_t stormBeats = service.requests("/api/watch/beat").size() - beatsBefore;
    const double cpu = mainThreadSeconds(program.pid()) - cpuBefore;

    // An unlock out of the storm, on the machine as busy as it is now: the storm's unlock is kept within two
    // seconds, or within a second and a half more than this one took (a busy machine spreads two unlocks over a
    // second or so).
    const std::size_t unlocksAfterStorm = unlocksIn(program.state());
    ASSERT_TRUE(program.unlockAnew()) << program.failure();
    ASSERT_TRUE(program.waitForState([&](const platform::Json& s) { return unlocksIn(s) > unlocksAfterStorm; }, 120))
        << program.log();
    const double quietAfter = platform::Date::now().secondsSince2001 - program.unlockSent().secondsSince2001;
    EXPECT_LT(keptAfter, std::max(2.0, quietAfter + 1.5))
        << "the unlock waited behind the storm: " << keptAfter << " s, out of it " << quietAfter << " s";
    // A beat a second at most, each on two channels when it tells a sleep.
    EXPECT_LE(stormBeats, static_cast<std::size_t>(2 * (stormSeconds + 3))) << stormSeconds << " s of storm";
    std::cout << "storm: " << chunks * pairsPerChunk << " pairs in " << stormSeconds << " s, " << stormBeats
              << " beat requests, main thread " << cpu << " s of CPU, unlock kept after " << keptAfter
              << " s (out of the storm " << quietAfter << " s)\n";
    RecordProperty("storm_beat_requests", static_cast<int>(stormBeats));
    RecordProperty("storm_main_thread_cpu_ms", static_cast<int>(cpu * 1000));
    RecordProperty("storm_unlock_kept_after_ms", static_cast<int>(keptAfter * 1000));
}

}  // namespace
