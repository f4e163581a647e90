// The guarded program at rest: its memory after 60 s with the guard on, and what it spends over the next
// 60 s of idling. Two minutes of real time, so it is not one of the scenarios: bench/e2e/run.sh runs it
// (with --gtest_also_run_disabled_tests) against the optimised build's program and prints the figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/GuardedProgram.h"

namespace {

/// The "Name: value" lines of a /proc file whose values are numbers (kB for memory, counts otherwise).
std::map<std::string, long long> procFields(pid_t pid, const char* file) {
    std::map<std::string, long long> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        long long number = 0;
        if (value >> number) out[line.substr(0, colon)] = number;
    }
    return out;
}

/// Context switches of each thread of the process so far, by thread id: how often it woke up, or was put
/// aside.
std::map<std::string, long long> contextSwitches(pid_t pid) {
    std::map<std::string, long long> out;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const std::string tid = task.path().filename().string();
        auto fields = procFields(pid, ("task/" + tid + "/status").c_str());
        out[tid] = fields["voluntary_ctxt_switches"] + fields["nonvoluntary_ctxt_switches"];
    }
    return out;
}

/// The switches from `before` to `after`: of the threads that lived through it, and of those started meanwhile
/// (threads that ended meanwhile are not counted).
long long switchesBetween(const std::map<std::string, long long>& before, const std::map<std::string, long long>& after) {
    long long total = 0;
    for (const auto& [tid, count] : after) {
        auto it = before.find(tid);
        total += count - (it == before.end() ? 0 : it->second);
    }
    return total;
}

/// Private memory (kB) by what is mapped (a file, "[heap]", "[anon]" for anonymous memory), largest first.
std::vector<std::pair<long long, std::string>> privateByMapping(pid_t pid) {
    std::map<std::string, long long> sums;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string current = "[anon]";
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            std::istringstream head(line);
            std::string range, perms, offset, device, inode, path;
            head >> range >> perms >> offset >> device >> inode;
            std::getline(head >> std::ws, path);
            current = path.empty() ? "[anon]" : path;
            continue;
        }
        for (const char* key : {"Private_Clean:", "Private_Dirty:"})
            if (line.rfind(key, 0) == 0) sums[current] += std::stoll(line.substr(std::string(key).size()));
    }
    std::vector<std::pair<long long, std::string>> out;
    for (const auto& [path, kb] : sums) out.emplace_back(kb, path);
    std::sort(out.rbegin(), out.rend());
    return out;
}

/// User and system CPU time of the process so far, in seconds (/proc/<pid>/stat fields 14 and 15).
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST(FiguresTest, DISABLED_TheGuardedProgramAtRest) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    const pid_t pid = program.pid();

    std::this_thread::sleep_for(std::chrono::seconds(60));
    ASSERT_TRUE(program.running()) << program.log();
    auto memory = procFields(pid, "smaps_rollup");
    auto byMapping = privateByMapping(pid);
    const double cpuBefore = cpuSeconds(pid);
    const auto switchesBefore = contextSwitches(pid);
    const auto requestsBefore = desktop.service().requests().size();

    std::this_thread::sleep_for(std::chrono::seconds(60));
    ASSERT_TRUE(program.running()) << program.log();
    const double cpu = cpuSeconds(pid) - cpuBefore;
    const long long wakeups = switchesBetween(switchesBefore, contextSwitches(pid));
    const auto requests = desktop.service().requests().size() - requestsBefore;

    const long long privateKB = memory["Private_Clean"] + memory["Private_Dirty"];
    std::cout << "figure: guarded and idle 60 s: resident " << memory["Rss"] / 1024.0 << " MB, private "
              << privateKB / 1024.0 << " MB (goal <= 12 MB; written " << memory["Private_Dirty"] / 1024.0
              << " MB, clean " << memory["Private_Clean"] / 1024.0 << " MB: library and program pages no other "
              << "process maps), proportional " << memory["Pss"] / 1024.0 << " MB\n"
              << "figure: over the next 60 s idle: CPU " << cpu * 1000 << " ms, " << wakeups
              << " context switches of its threads, " << requests
              << " requests to the service\n";
    for (std::size_t i = 0; i < byMapping.size() && i < 8; ++i)
        std::cout << "figure:   private " << byMapping[i].first << " kB " << byMapping[i].second << "\n";
    RecordProperty("rss_kb", static_cast<int>(memory["Rss"]));
    RecordProperty("private_kb", static_cast<int>(privateKB));
    RecordProperty("idle_cpu_ms", static_cast<int>(cpu * 1000));
}

}  // namespace
