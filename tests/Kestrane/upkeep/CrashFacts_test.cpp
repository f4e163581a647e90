// The crash summary: named numbers, frame lines and the frame walk over odd JSON, the cut at 4096 bytes,
// redaction, the whole text, the saved crash and the choice of the newest one.
#include <gtest/gtest.h>

#include "Kestrane/upkeep/CrashWatcher.h"
#include "Kestrane/upkeep/LastCrash.h"
#include "tests/support/TempDir.h"

namespace vestagon {
namespace {

using platform::Date;

TEST(CrashFactsTest, NamedNumbers) {
    EXPECT_EQ(CrashFacts::exceptionName(1), "EXC_BAD_ACCESS (1)");
    EXPECT_EQ(CrashFacts::exceptionName(13), "EXC_CORPSE_NOTIFY (13)");
    EXPECT_EQ(CrashFacts::exceptionName(14), "14");
    EXPECT_EQ(CrashFacts::exceptionName(0), "0");
    EXPECT_EQ(CrashFacts::signalName(11), "SIGSEGV (11)");
    EXPECT_EQ(CrashFacts::signalName(15), "SIGTERM (15)");
    EXPECT_EQ(CrashFacts::signalName(30), "30");
    EXPECT_EQ(CrashFacts::signalName(-1), "-1");
    EXPECT_EQ(CrashWatcher::summarySignal(7), 10) << "SIGBUS";
    EXPECT_EQ(CrashWatcher::summarySignal(31), 12) << "SIGSYS";
    EXPECT_EQ(CrashWatcher::summarySignal(11), 11);
}

TEST(CrashFactsTest, TopFramesWalkTheFirstSubFrameOfTheAttributedThread) {
    struct Case {
        const char* name;
        std::optional<std::string> json;
        std::vector<std::string> lines;
    };
    const std::string frames =
        R"({"binaryName":"libsystem_kernel.dylib","offsetIntoBinaryTextSegment":31278,"subFrames":[)"
        R"({"binaryName":"  Vestagon\t","address":4096,"subFrames":[{"binaryName":7},{"binaryName":"x"}]}]})";
    const Case cases[] = {
        {"absent", std::nullopt, {}},
        {"not JSON", "{", {}},
        {"an array", "[]", {}},
        {"callStacks not an array", R"({"callStacks":{}})", {}},
        {"a call stack that is no object", R"({"callStacks":[1]})", {}},
        {"no root frames", R"({"callStacks":[{"threadAttributed":true}]})", {}},
        {"root frames empty", R"({"callStacks":[{"callStackRootFrames":[]}]})", {}},
        {"the attributed thread",
         R"({"callStacks":[{"callStackRootFrames":[{"binaryName":"other"}]},{"threadAttributed":true,"callStackRootFrames":[)" +
             frames + "]}]}",
         {"0   libsystem_kernel.dylib + 0x7a2e", "1   Vestagon 0x1000", "2   ??? ?"}},
        {"none attributed: the first",
         R"({"callStacks":[{"threadAttributed":"yes","callStackRootFrames":[{"binaryName":"","address":255}]},{}]})",
         {"0   ??? 0xff"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CrashFacts::topFrames(c.json, 12), c.lines) << c.name;

    // Twelve at most, the index padded to four places.
    std::string deep = R"({"binaryName":"b"})";
    for (int i = 0; i < 20; ++i) deep = R"({"binaryName":"b","subFrames":[)" + deep + "]}";
    auto lines = CrashFacts::topFrames(R"({"callStacks":[{"callStackRootFrames":[)" + deep + "]}]}", 12);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[11], "11  b ?");
}

TEST(CrashFactsTest, CutShortKeepsWholeCharactersWithinTheLimit) {
    const std::string marker = "\n(cut short)";
    std::string exact(4096, 'a');
    EXPECT_EQ(CrashFacts::cutShort(exact, 4096), exact);
    // 4097 bytes whose last character is a two-byte "é" across the edge of the room left for the marker.
    std::string over = std::string(4096 - 12 - 1, 'a') + "\xC3\xA9" + std::string(4097 - 4083 - 2, 'b');
    ASSERT_EQ(over.size(), 4097u);
    std::string cut = CrashFacts::cutShort(over, 4096);
    EXPECT_LE(cut.size(), 4096u);
    EXPECT_EQ(cut, std::string(4083, 'a') + marker);
    // A flag (two code points, one character) is never split.
    std::string flags = std::string(4080, 'a') + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" + std::string(10, 'z');
    EXPECT_EQ(CrashFacts::cutShort(flags, 4096), std::string(4080, 'a') + marker);
}

TEST(CrashFactsTest, RedactionTakesOutNamesInHomeFoldersAndAddresses) {
    testsupport::ScopedEnv home("HOME", "/srv/people/owner");
    struct Case {
        std::string text, redacted;
    };
    const Case cases[] = {
        {"/Users/owner/Library/x", "/Users/~/Library/x"},
        {"/home/owner/.local/share", "/home/~/.local/share"},
        {"/srv/people/owner/file and /srv/people/owners", "/srv/people/~/file and /srv/people/owners"},
        {"mail Owner.Name+tag@Example.COM now", "mail (email removed) now"},
        {"/Users/", "/Users/"},
    };
    for (const auto& c : cases) EXPECT_EQ(CrashFacts::redact(c.text), c.redacted) << c.text;
}

TEST(CrashFactsTest, TheSummaryInItsOrder) {
    testsupport::ScopedEnv home("HOME", "/home/owner");
    CrashDiagnostic d;
    d.appVersion = "1.5";
    d.appBuild = "212";
    d.exceptionType = 1;
    d.exceptionCode = 2;
    d.signal = 11;
    d.terminationReason = "  Namespace SIGNAL\nsecond line\t ";
    d.callStack =
        R"({"callStacks":[{"threadAttributed":true,"callStackRootFrames":[{"binaryName":"/home/owner/bin/Vestagon","offsetIntoBinaryTextSegment":16}]}]})";
    Date when = Date::fromSince1970(1741338300);  // 7 Mar 2025, 09:05 UTC
    auto facts = CrashFacts::read(d, when, when.adding(60));
    EXPECT_EQ(facts.summary("UTC"),
              "When: 7 Mar 2025, 09:05\n"
              "Vestagon version: 1.5 (212)\n"
              "Exception type: EXC_BAD_ACCESS (1), code 2\n"
              "Signal: SIGSEGV (11)\n"
              "Termination reason: Namespace SIGNAL second line\n"
              "Crashing thread, top frames:\n"
              "0   /home/~/bin/Vestagon + 0x10");

    // A code without a type, a blank reason, no frames, no version; dated at the moment of reading.
    CrashDiagnostic sparse;
    sparse.exceptionCode = 5;
    sparse.terminationReason = " \n \n";
    auto late = CrashFacts::read(sparse, when.adding(3600), when);
    EXPECT_EQ(late.date, when);
    EXPECT_EQ(late.summary("Europe/Berlin"),
              "When: 7 Mar 2025, 10:05\nVestagon version: Unknown\nCrashing thread, top frames:\nNone recorded");
}

TEST(CrashFactsTest, TheReasonIsRedactedBeforeItsCut) {
    testsupport::ScopedEnv home("HOME", "/home/owner");
    CrashDiagnostic d;
    // An address across the 600th character: cut first, "someone@exampl" would no longer look like one.
    d.terminationReason = std::string(585, 'r') + " someone@example.org " + std::string(100, 's');
    auto summary = CrashFacts::read(d, Date::now(), Date::now()).summary("UTC");
    EXPECT_EQ(summary.find("someone"), std::string::npos) << summary;
    auto line = summary.substr(summary.find("Termination reason: "));
    line = line.substr(0, line.find('\n'));
    EXPECT_EQ(line, "Termination reason: " + std::string(585, 'r') + " (email removed");
}

TEST(CrashFactsTest, TheNewestCrashIsSavedAndKeptForThirtyDays) {
    testsupport::TempDir dir;
    auto defaults = platform::Defaults::atPath(dir / "standard.json");
    Date t = Date::fromSince2001(700'000'000);
    auto payload = [](Date end, int signal) {
        CrashDiagnostic d;
        d.signal = signal;
        return DiagnosticPayload{end, {d}};
    };
    // Equal dates: the first met wins; the later one of the delivery is taken.
    CrashWatcher::handle({payload(t, 6), payload(t, 11)}, *defaults, t.adding(10), "UTC");
    EXPECT_NE(LastCrash::load(*defaults)->summary.find("SIGABRT"), std::string::npos);
    CrashWatcher::handle({payload(t, 11), payload(t.adding(5), 4), DiagnosticPayload{t.adding(9), {}}}, *defaults,
                         t.adding(10), "UTC");
    EXPECT_NE(LastCrash::load(*defaults)->summary.find("SIGILL"), std::string::npos);
    // As old as the stored one: untouched.
    CrashWatcher::handle({payload(t.adding(5), 8)}, *defaults, t.adding(10), "UTC");
    EXPECT_NE(LastCrash::load(*defaults)->summary.find("SIGILL"), std::string::npos);

    Date saved = t.adding(5);
    EXPECT_TRUE(LastCrash::recent(saved.adding(-100), *defaults)) << "a date ahead of now is recent";
    EXPECT_TRUE(LastCrash::recent(saved.adding(2'592'000), *defaults));
    EXPECT_FALSE(LastCrash::recent(saved.adding(2'592'001), *defaults));
    EXPECT_FALSE(defaults->objectForKey(LastCrash::key)) << "removed once too old";

    // A stored value that does not decode: none, left in place; a save writes over it.
    (void)defaults->setData(LastCrash::key, platform::dataFrom("{\"date\":\"x\"}"));
    EXPECT_FALSE(LastCrash::recent(t, *defaults));
    EXPECT_TRUE(defaults->objectForKey(LastCrash::key));
    LastCrash{t, "s"}.save(*defaults);
    EXPECT_EQ(LastCrash::load(*defaults), (LastCrash{t, "s"}));
}

}  // namespace
}  // namespace vestagon
