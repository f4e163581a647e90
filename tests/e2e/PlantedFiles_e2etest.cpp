// The real program with a file planted where GLib reads on its behalf: a FIFO, or a file claiming 64 GiB, as
// the user's mimeapps.list and as the program's own desktop entry. Every start is up within seconds with its
// memory bounded, and answers SIGTERM by ending, so that the next start is not turned away as "already
// running".
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>

#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::readText;
using testsupport::waitFor;

constexpr std::uintmax_t sparseSize = std::uintmax_t{64} << 30;
// What a start of this build holds at its peak, with room for a sanitizer's own: far below what reading a
// planted file whole would take.
constexpr long peakBoundKiB = 1536L << 10;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// A field of /proc/<pid>/status in KiB ("VmHWM"); none when the process is gone.
std::optional<long> statusKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        long value = 0;
        if (line.rfind(field + ":", 0) == 0 && std::sscanf(line.c_str() + field.size() + 1, "%ld", &value) == 1)
            return value;
    }
    return std::nullopt;
}

/// A program built without a sanitizer gets an address-space bound of a few GiB more than it maps, so that a
/// failing start ends there rather than on the machine's memory (a sanitized one has its RSS limit from
/// ASAN_OPTIONS: it reserves terabytes of address space).
void boundAddressSpace(pid_t pid) {
    auto size = statusKiB(pid, "VmSize");
    if (!size || *size > (1L << 30)) return;
    const rlim_t bound = (static_cast<rlim_t>(*size) << 10) + (rlim_t{3} << 30);
    const rlimit limit{bound, bound};
    (void)::prlimit(pid, RLIMIT_AS, &limit, nullptr);
}

TEST(PlantedFilesScenario, AFIFOOrAFileClaimingGibibytesWhereGLibReadsHoldsUpNoStartAndNoQuit) {
    PrivateDesktop desktop({.x11 = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    testsupport::ScopedEnv rssBound("ASAN_OPTIONS",
                                    std::string(sanitizer ? sanitizer : "") + ":hard_rss_limit_mb=3072");

    struct Case {
        const char* name;
        fs::path file;
        std::function<void(const fs::path&)> plant;
    };
    const auto fifo = [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file; };
    const auto sparse = [](const fs::path& file) {
        std::ofstream(file) << "[Desktop Entry]\n";
        fs::resize_file(file, sparseSize);
    };
    const auto mimeapps = desktop.home() / "config" / "mimeapps.list";
    const auto entry = desktop.home() / "data" / "applications" / "com.quorix.vestagon.desktop";
    const Case cases[] = {
        {"a FIFO as mimeapps.list", mimeapps, fifo},
        {"64 GiB as mimeapps.list", mimeapps, sparse},
        {"a FIFO as the program's entry", entry, fifo},
        {"64 GiB as the program's entry", entry, sparse},
    };
    for (const auto& c : cases) {
        for (int start = 1; start <= 2; ++start) {
            const std::string which = std::string(c.name) + ", start " + std::to_string(start);
            fs::create_directories(c.file.parent_path());
            fs::remove(c.file);
            c.plant(c.file);
            GuardedProgram program(desktop);

            const auto started = std::chrono::steady_clock::now();
            ASSERT_TRUE(program.start({}, 30)) << which << ": " << program.failure() << program.log();
            const double tray = secondsSince(started);
            boundAddressSpace(program.pid());
            EXPECT_EQ(program.log().find("already running"), std::string::npos) << which << program.log();
            // The default handler is set, or refused, after the tray item: its log line says the start is done.
            EXPECT_TRUE(waitFor(
                [&] {
                    return program.log().find("desktop: the program is") != std::string::npos || !program.running();
                },
                60))
                << which << program.log();
            const auto peak = statusKiB(program.pid(), "VmHWM");
            EXPECT_TRUE(peak && *peak < peakBoundKiB) << which << ": " << peak.value_or(-1) << " KiB" << program.log();

            // It quits by itself (a sanitizer's leak report may set its status), not by the SIGKILL that
            // follows a SIGTERM left unanswered, and so lets go of the one-copy lock for the next start.
            const auto asked = std::chrono::steady_clock::now();
            const auto status = program.stop(SIGTERM, 20);
            const double ended = secondsSince(asked);
            EXPECT_TRUE(status && *status < 128) << which << ": " << status.value_or(-1) << program.log();
            EXPECT_NE(program.log().find("quit: stopped"), std::string::npos) << which << program.log();
            std::cout << "[ figure   ] " << which << ": tray item in " << tray << " s, peak "
                      << peak.value_or(-1) / 1024 << " MiB, SIGTERM answered in " << ended << " s\n";
        }
        fs::remove(c.file);
    }
}

}  // namespace
