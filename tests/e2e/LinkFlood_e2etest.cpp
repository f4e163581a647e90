// The owner's links through floods of Open calls that one hostile local program sends over many connections of
// the session bus: the e-mailed sign-in link and the turn-on link are taken by the real program and answered as
// taken, and every flooding call is answered, with an error for whatever of it was left out, never as done.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::readText;
using testsupport::waitFor;

/// The program hands at most this many links to its handlers each `batchGap` seconds: a flood told that more
/// than that were done was told so of links it dropped.
constexpr int linksPerBatch = 16;
constexpr double batchGap = 0.2;

/// tests/e2e/bus_flood.py on the desktop's session bus, from its start until stop().
class Flood {
public:
    Flood(GuardedProgram& program, const std::vector<std::string>& options)
        : program_(program), log_(program.desktop().home() / "flood.log"), handedBefore_(handOvers()) {
        std::vector<std::string> argv{"/usr/bin/python3", VESTAGON_SOURCE_DIR "/tests/e2e/bus_flood.py"};
        argv.insert(argv.end(), options.begin(), options.end());
        // Sixteen sign-in links of the flood's own in each call: each costs the program a check of the account.
        for (int i = 0; i < 16; ++i)
            argv.push_back("vestagon://signed-in?t=forged&s=flood-{c}-{n}-" + std::to_string(i));
        std::filesystem::remove(log_);
        pid_ = processes_.spawn(argv, log_);
    }

    /// The program has handed links of the flood over. (A flood that closes its connections may have given up
    /// on every call before the program answered it, so its own log need not say so.)
    bool underWay(double seconds) {
        return waitFor([&] { return handOvers() > handedBefore_; }, seconds);
    }
    /// Ends the flood and waits for the answers still due: its tally, none when it printed none.
    std::optional<platform::Json> stop() {
        ::kill(pid_, SIGTERM);
        if (processes_.finish(pid_, 60) != 0) return std::nullopt;
        const std::string log = readText(log_);
        const auto at = log.rfind("tally: ");
        if (at == std::string::npos) return std::nullopt;
        return platform::parseJson(log.substr(at + 7, log.find('\n', at) - at - 7));
    }
    std::string log() const { return readText(log_); }

private:
    /// The program's batches of links handed over so far.
    std::size_t handOvers() const {
        const std::string log = program_.log();
        std::size_t n = 0;
        for (auto at = log.find(handedOver); at != std::string::npos; at = log.find(handedOver, at + 1)) ++n;
        return n;
    }
    static constexpr const char* handedOver = " links handed over, ";

    GuardedProgram& program_;
    std::filesystem::path log_;
    std::size_t handedBefore_;
    testsupport::ChildProcesses processes_;
    pid_t pid_ = -1;
};

struct LinkOpened {
    bool taken = false;  // gio open said the program took it
    std::string answer;  // what gio printed
    double seconds = 0;  // until the program answered
};

/// Opens `url` as the desktop does (gio open waits for the program's answer to its Open call).
LinkOpened openLink(PrivateDesktop& desktop, const std::string& url) {
    const auto asked = std::chrono::steady_clock::now();
    const std::string out = desktop.run("/usr/bin/gio open " + testsupport::shellQuoted(url) +
                                        " 2>&1 && echo taken || echo refused");
    return {out.size() >= 6 && out.compare(out.size() - 6, 6, "taken\n") == 0, out,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count()};
}

/// Closes the program's windows, as their close buttons would, so that a button the turn-on's confirmation
/// shares with the main window ("Turn on Vestagon") is the confirmation's alone.
bool closeWindows(GuardedProgram& program) {
    const std::string x11 = "/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py ";
    std::istringstream windows(program.desktop().run(x11 + "windows"));
    for (std::string line; std::getline(windows, line);)
        program.desktop().run(x11 + "close " + line.substr(0, line.find(' ')));
    return program.gone("push button", "Turn on Vestagon");
}

TEST(LinkFloodTest, TheOwnersSignInAndTurnOnLinksGetThroughFloodsFromManyConnectionsAndNoLinkLeftOutIsAnsweredDone) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.start()) << program.failure();

    struct Case {
        const char* name;
        std::vector<std::string> flood;
        bool signIn;       // the set-up, with its e-mailed sign-in link, runs through the flood
        bool waitsForAll;  // the flood waits for every answer (else it gives up on a call after a while)
    };
    // The private bus lets one user 256 connections: the flood keeps well under it, so that gio still connects.
    const Case cases[] = {
        {"20 connections sending 10 calls a second in all", {"--connections", "20", "--rate", "0.5"}, true, true},
        {"40 new connections a second, each closed after 2 s",
         {"--new-per-second", "40", "--most-open", "150", "--close-after", "2"},
         false,
         false},
    };
    constexpr int turnOns = 3;
    for (const auto& c : cases) {
        Flood flood(program, c.flood);
        ASSERT_TRUE(flood.underWay(60)) << c.name << "\n" << flood.log() << program.log();
        if (c.signIn) {
            ASSERT_TRUE(program.onboard()) << c.name << ": " << program.failure();
        }
        ASSERT_TRUE(closeWindows(program)) << program.failure();

        // The turn-on link, each time from a connection of its own: the confirmation comes up, and the last one
        // turns the guard on.
        int lost = 0;
        for (int i = 1; i <= turnOns; ++i) {
            const bool last = &c == &cases[std::size(cases) - 1] && i == turnOns;
            const auto opened = openLink(desktop, "vestagon://turn-on");
            EXPECT_TRUE(opened.taken) << c.name << ", link " << i << ": " << opened.answer;
            const bool shown = program.find("heading", "Turn on Vestagon?", 20);
            EXPECT_TRUE(shown) << c.name << ", link " << i << ": " << program.failure();
            EXPECT_TRUE(!opened.taken || shown) << c.name << ", link " << i << ": answered as taken, and lost";
            RecordProperty(std::string(c.name) + ": turn-on " + std::to_string(i),
                           (opened.taken ? "taken in " : "refused in ") + std::to_string(opened.seconds) + " s");
            if (!shown) {
                ++lost;
                continue;
            }
            ASSERT_TRUE(program.press(last ? "Turn on Vestagon" : "Cancel")) << program.failure();
            ASSERT_TRUE(program.gone("heading", "Turn on Vestagon?")) << program.failure();
        }
        RecordProperty(std::string(c.name) + ": turn-on links lost",
                       std::to_string(lost) + " of " + std::to_string(turnOns));

        const auto tally = flood.stop();
        ASSERT_TRUE(tally && tally->is_object()) << c.name << "\n" << flood.log();
        RecordProperty(std::string(c.name) + ": flood", tally->dump());
        const int doneLinks = tally->value("doneLinks", 0);
        const double seconds = tally->value("seconds", 0.0);
        EXPECT_EQ(tally->value("unanswered", -1), 0) << c.name << ": " << tally->dump();
        // More was sent than the program can hand over: what it left out, it said so of.
        const auto errors = tally->value("errors", platform::Json::object());
        if (c.waitsForAll) {
            EXPECT_GT(errors.value("org.freedesktop.DBus.Error.LimitsExceeded", 0), 0)
                << c.name << ": " << tally->dump();
        }
        EXPECT_LE(doneLinks, linksPerBatch * (seconds / batchGap + 1))
            << c.name << ": more links answered done than the program can have handed over in " << seconds << " s";
    }
    EXPECT_TRUE(waitFor([&] { return program.guarded(); }, 20)) << program.log();
    EXPECT_TRUE(program.running());
}

}  // namespace
