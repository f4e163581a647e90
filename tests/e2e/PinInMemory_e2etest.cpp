// The owner's PIN leaves no copy in the program's memory: after the set-up, and again after a proof in the
// guarded window, the program's writable memory is read through /proc (as a debugger of the same user may)
// and holds the PIN neither as UTF-8 nor as UTF-16. Freed blocks count too: a release build keeps a freed
// block's bytes until the block is reused. The sanitized program keeps what it frees aside, unreused and
// unfilled, so that every copy it ever let go without overwriting it is still there to be found.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/e2e/GuardedProgram.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;

struct Found {
    std::size_t utf8 = 0, utf16 = 0;
    std::string where;  // the mappings that hold a copy, one a line
    std::string problem;
};

/// Reads every writable mapping of `pid` up to 1 GiB each (the sanitizer's shadow reservations are far
/// larger and hold no program data) and counts the copies of `text` in UTF-8 and UTF-16 (little-endian).
Found copiesIn(pid_t pid, const std::string& text) {
    Found found;
    std::string wide;
    for (char c : text) wide += std::string{c, '\0'};
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (!maps || mem < 0) {
        found.problem = "the program's memory can't be read";
        return found;
    }
    std::string line;
    std::vector<char> buffer;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        if (perms.size() < 2 || perms[1] != 'w') continue;
        const auto dash = range.find('-');
        const unsigned long start = std::stoul(range.substr(0, dash), nullptr, 16);
        const unsigned long end = std::stoul(range.substr(dash + 1), nullptr, 16);
        if (end - start > (1ul << 30)) continue;
        buffer.resize(end - start);
        std::size_t got = 0;
        while (got < buffer.size()) {
            ssize_t n = ::pread(mem, buffer.data() + got, buffer.size() - got, static_cast<off_t>(start + got));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        const std::string_view bytes(buffer.data(), got);
        std::size_t here = 0;
        for (const std::string& needle : {text, wide}) {
            for (auto at = bytes.find(needle); at != std::string_view::npos; at = bytes.find(needle, at + 1)) {
                (needle == text ? found.utf8 : found.utf16) += 1;
                ++here;
            }
        }
        if (here) found.where += line + " (" + std::to_string(here) + ")\n";
    }
    ::close(mem);
    return found;
}

void figure(const std::string& moment, const Found& found) {
    std::cout << "[ figure   ] PIN copies " << moment << ": " << found.utf8 << " UTF-8, " << found.utf16 << " UTF-16\n"
              << found.where;
}

TEST(PinInMemoryScenario, NoCopyOfThePINIsLeftInTheProgramsMemoryAfterTheSetUpOrAProof) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    // Freed blocks are neither filled nor handed out again (up to 1 GiB of them; a run frees far less).
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    testsupport::ScopedEnv keepFreed(
        "ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":max_free_fill_size=0:quarantine_size_mb=1024");
    GuardedProgram::Owner owner;
    owner.pin = "729461";
    GuardedProgram program(desktop, owner);
    // The set-up takes the PIN twice, and checks it for an easy one.
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    const Found readable = copiesIn(program.pid(), "Vestagon");
    ASSERT_TRUE(readable.problem.empty() && readable.utf8 > 0) << readable.problem << ": reading memory needs ptrace";
    const Found afterSetUp = copiesIn(program.pid(), owner.pin);
    figure("after the set-up", afterSetUp);
    EXPECT_EQ(afterSetUp.utf8 + afterSetUp.utf16, 0u) << afterSetUp.where;

    ASSERT_TRUE(program.unlockAnew()) << program.failure();
    ASSERT_TRUE(program.proveInGuardedWindow()) << program.failure();
    // The proof is over once its unlock has left state.json, written a turn after it: a clean proof keeps none.
    ASSERT_TRUE(program.waitForState(
        [](const platform::Json& s) { return s.value("events", platform::Json::array()).empty(); }, 20))
        << program.state().value_or(nullptr).dump();
    const Found afterProof = copiesIn(program.pid(), owner.pin);
    figure("after the proof", afterProof);
    EXPECT_EQ(afterProof.utf8 + afterProof.utf16, 0u) << afterProof.where;
}

}  // namespace
