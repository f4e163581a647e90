// The guarded program at rest and at its start, each figure beside the floor: a minimal Qt tray program
// (bench/e2e's, $VESTAGON_E2E_FLOOR) on the same private desktop in the same run. Minutes of real time, so
// it is not one of the scenarios: bench/e2e/run.sh runs it (with --gtest_also_run_disabled_tests) against
// the optimised build's program and prints the figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/CameraStandIn.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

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
long long switchesBetween(const std::map<std::string, long long>& before,
                          const std::map<std::string, long long>& after) {
    long long total = 0;
    for (const auto& [tid, count] : after) {
        auto it = before.find(tid);
        total += count - (it == before.end() ? 0 : it->second);
    }
    return total;
}

/// Written private memory (kB, the figure's own measure) by what is mapped (a file, "[heap]", "[anon]" for
/// anonymous memory), largest first. Clean private pages are left out: the program's code is private only
/// because no other process maps it, and it costs no written memory.
std::vector<std::pair<long long, std::string>> writtenByMapping(pid_t pid) {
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
        constexpr std::string_view key = "Private_Dirty:";
        if (line.rfind(key, 0) == 0) sums[current] += std::stoll(line.substr(key.size()));
    }
    std::vector<std::pair<long long, std::string>> out;
    for (const auto& [path, kb] : sums) out.emplace_back(kb, path);
    std::sort(out.rbegin(), out.rend());
    return out;
}

/// The allocator's arenas besides the main heap: each is an anonymous block reserved at a 64 MB boundary,
/// written at its start and inaccessible in the rest.
int mallocArenas(pid_t pid) {
    constexpr unsigned long long reserved = 64ull << 20;
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::tuple<unsigned long long, unsigned long long, std::string, bool>> maps;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        const auto dash = range.find('-');
        maps.emplace_back(std::stoull(range.substr(0, dash), nullptr, 16),
                          std::stoull(range.substr(dash + 1), nullptr, 16), perms, path.empty());
    }
    int arenas = 0;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const auto& [start, end, perms, anonymous] = maps[i];
        if (!anonymous || perms != "rw-p" || start % reserved != 0) continue;
        const bool whole = end - start == reserved;
        const bool rest = i + 1 < maps.size() && std::get<0>(maps[i + 1]) == end &&
                          std::get<2>(maps[i + 1]) == "---p" && std::get<1>(maps[i + 1]) == start + reserved;
        if (whole || rest) ++arenas;
    }
    return arenas;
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

/// Threads of the process now.
long long threadCount(pid_t pid) { return procFields(pid, "status")["Threads"]; }

/// Seconds since the epoch, as the status notifier watcher's log stamps its calls.
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

/// The stamps of the watcher's registrations so far, in order.
std::vector<double> registrationStamps(testsupport::PrivateDesktop& desktop) {
    std::vector<double> out;
    std::istringstream log(desktop.sessionBus().serviceLog(desktop.statusWatcher()));
    for (std::string line; std::getline(log, line);)
        if (line.find("RegisterStatusNotifierItem") != std::string::npos) out.push_back(std::stod(line));
    return out;
}

/// Starts `program` on the desktop and answers the seconds from its exec to its tray item's registration
/// (negative when it did not register); the program is killed after.
double startToTray(testsupport::PrivateDesktop& desktop, const std::string& program) {
    const auto before = registrationStamps(desktop).size();
    pid_t pid = -1;
    double started = 0;
    {
        testsupport::ScopedEnv chosen("VESTAGON_E2E_PROGRAM", program);
        started = wallSeconds();
        pid = desktop.startProgram();
    }
    const bool registered = testsupport::waitFor([&] { return registrationStamps(desktop).size() > before; }, 40);
    const auto stamps = registrationStamps(desktop);
    (void)desktop.stopProgram(pid, SIGKILL, 5);
    return registered ? stamps[before] - started : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Warm starts of the program and the floor in turn (which goes first alternating), after one of each that
/// warms the caches: the medians of each and of the rounds' ratios, so that a swing of the machine's load
/// falls on both.
struct PairedStarts {
    double program = 0, floor = 0, ratio = 0;
};
PairedStarts pairedStarts(testsupport::PrivateDesktop& desktop, const std::string& program, const std::string& floor,
                          int rounds) {
    (void)startToTray(desktop, floor);
    (void)startToTray(desktop, program);
    std::vector<double> programs, floors, ratios;
    for (int i = 0; i < rounds; ++i) {
        double p = 0, f = 0;
        if (i % 2 == 0) {
            f = startToTray(desktop, floor);
            p = startToTray(desktop, program);
        } else {
            p = startToTray(desktop, program);
            f = startToTray(desktop, floor);
        }
        programs.push_back(p);
        floors.push_back(f);
        if (p > 0 && f > 0) ratios.push_back(p / f);
    }
    return {median(programs), median(floors), ratios.empty() ? 0.0 : median(ratios)};
}

/// What a process spends over a stretch: CPU and its threads' context switches, those of the main thread
/// (its wakes, each a switch when it sleeps again) and how many threads switched at all.
struct Spending {
    double cpuMs = 0;
    long long switches = 0;
    long long mainSwitches = 0;
    int threadsSwitched = 0;
};

/// The switches of the main thread and the number of threads that switched, from `before` to `after`.
std::pair<long long, int> mainAndThreads(pid_t pid, const std::map<std::string, long long>& before,
                                         const std::map<std::string, long long>& after) {
    long long main = 0;
    int threads = 0;
    for (const auto& [tid, count] : after) {
        auto it = before.find(tid);
        const long long switched = count - (it == before.end() ? 0 : it->second);
        if (tid == std::to_string(pid)) main = switched;
        if (switched > 0) ++threads;
    }
    return {main, threads};
}

/// Runs `meanwhile` (a wait) and answers what each process spent while it ran.
std::vector<Spending> spendingWhile(const std::vector<pid_t>& pids, const std::function<void()>& meanwhile) {
    std::vector<double> cpu;
    std::vector<std::map<std::string, long long>> switches;
    for (pid_t pid : pids) {
        cpu.push_back(cpuSeconds(pid));
        switches.push_back(contextSwitches(pid));
    }
    meanwhile();
    std::vector<Spending> out;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        const auto after = contextSwitches(pids[i]);
        const auto [main, threads] = mainAndThreads(pids[i], switches[i], after);
        out.push_back({(cpuSeconds(pids[i]) - cpu[i]) * 1000, switchesBetween(switches[i], after), main, threads});
    }
    return out;
}

/// Sleeps `seconds` and answers what each process spent meanwhile.
std::vector<Spending> spendingOver(const std::vector<pid_t>& pids, int seconds) {
    return spendingWhile(pids, [seconds] { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
}

std::string ratio(double figure, double floor) {
    std::ostringstream out;
    out.precision(2);
    out << std::fixed << (floor > 0 ? figure / floor : 0.0) << "x the floor";
    return out.str();
}

TEST(FiguresTest, DISABLED_TheGuardedProgramAtRest) {
    const char* floorProgram = std::getenv("VESTAGON_E2E_FLOOR");
    if (!floorProgram || ::access(floorProgram, X_OK) != 0) GTEST_SKIP() << "no floor program ($VESTAGON_E2E_FLOOR)";
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;

    pid_t floorPid = -1;
    {
        testsupport::ScopedEnv chosen("VESTAGON_E2E_PROGRAM", floorProgram);
        floorPid = desktop.startProgram();
    }
    testsupport::GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    const pid_t pid = program.pid();

    // At rest as a guard is: every window of the program closed (the floor's one window was never shown).
    auto shownLines = [&] {
        return desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py windows");
    };
    auto shown = [&] {
        std::vector<std::string> ids;
        std::istringstream lines(shownLines());
        for (std::string line; std::getline(lines, line);) ids.push_back(line.substr(0, line.find(' ')));
        return ids;
    };
    // The vault page the program offers once the owner is signed in comes a moment after the set-up.
    (void)testsupport::waitFor([&] { return shownLines().find("Web vault") != std::string::npos; }, 30);
    for (const auto& id : shown())
        (void)desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py close " + id);
    ASSERT_TRUE(testsupport::waitFor([&] { return shown().empty(); }, 20)) << program.tree();

    std::this_thread::sleep_for(std::chrono::seconds(60));
    ASSERT_TRUE(program.running()) << program.log();
    auto memory = procFields(pid, "smaps_rollup");
    auto floorMemory = procFields(floorPid, "smaps_rollup");
    auto byMapping = writtenByMapping(pid);
    const long long threads = threadCount(pid), floorThreads = threadCount(floorPid);
    const auto requestsBefore = desktop.service().requests().size();
    const auto closed = spendingOver({pid, floorPid}, 60);
    ASSERT_TRUE(program.running()) << program.log();
    const auto requests = desktop.service().requests().size() - requestsBefore;

    // The Dashboard open, after a minute to settle.
    ASSERT_TRUE(program.trayClick("Open full window…")) << program.failure();
    ASSERT_TRUE(program.press("Dashboard")) << program.failure();
    std::this_thread::sleep_for(std::chrono::seconds(30));
    auto open = procFields(pid, "smaps_rollup");
    const long long openThreads = threadCount(pid);
    // The guard's check-in heartbeat (every three minutes) wakes the program far more than the Dashboard's
    // minute: its request, the time it saves, the Dashboard's new wording of it and, a while later, the
    // network library let go. It is measured on its own, up to 25 s after its request, and the Dashboard's
    // minute after it, so that the minute is not the one that holds a beat by the test's timing.
    const auto requestsBeforeBeat = desktop.service().requests().size();
    bool beat = false;
    const auto heartbeat = spendingWhile({pid, floorPid}, [&] {
        beat = testsupport::waitFor([&] { return desktop.service().requests().size() > requestsBeforeBeat; }, 200);
        std::this_thread::sleep_for(std::chrono::seconds(25));
    });
    ASSERT_TRUE(beat) << "no check-in heartbeat came";
    const auto requestsBeforeMinute = desktop.service().requests().size();
    const auto withDashboard = spendingOver({pid, floorPid}, 60);
    ASSERT_TRUE(program.running()) << program.log();
    const auto openRequests = desktop.service().requests().size() - requestsBeforeMinute;

    const double written = static_cast<double>(memory["Private_Dirty"]) / 1024.0;
    const double floorWritten = static_cast<double>(floorMemory["Private_Dirty"]) / 1024.0;
    const double writtenOpen = static_cast<double>(open["Private_Dirty"]) / 1024.0;
    const long long privateKB = memory["Private_Clean"] + memory["Private_Dirty"];
    std::cout << "figure: guarded and idle, windows closed: written private memory " << written << " MB, "
              << ratio(written, floorWritten) << " (floor " << floorWritten << " MB; goal <= 2.5x); " << threads
              << " threads (floor " << floorThreads << "); resident " << memory["Rss"] / 1024.0 << " MB, private "
              << privateKB / 1024.0 << " MB, proportional " << memory["Pss"] / 1024.0 << " MB\n"
              << "figure: guarded, Dashboard open: written private memory " << writtenOpen << " MB, "
              << ratio(writtenOpen, floorWritten) << "; " << openThreads << " threads\n"
              << "figure: over 60 s idle, windows closed: CPU " << closed[0].cpuMs << " ms, " << closed[0].switches
              << " context switches (floor " << closed[1].cpuMs << " ms, " << closed[1].switches << "), " << requests
              << " requests to the service; main thread " << closed[0].mainSwitches << " switches, "
              << closed[0].threadsSwitched << " threads switched\n"
              << "figure: over 60 s idle, Dashboard open: CPU " << withDashboard[0].cpuMs << " ms, "
              << withDashboard[0].switches << " context switches (floor " << withDashboard[1].cpuMs << " ms, "
              << withDashboard[1].switches << "; goal: one wake a minute), " << openRequests
              << " requests to the service; main thread " << withDashboard[0].mainSwitches << " switches, "
              << withDashboard[0].threadsSwitched << " threads switched\n"
              << "figure: Dashboard open, up to a check-in heartbeat and 25 s after its request: CPU "
              << heartbeat[0].cpuMs << " ms, " << heartbeat[0].switches << " context switches; main thread "
              << heartbeat[0].mainSwitches << " switches, " << heartbeat[0].threadsSwitched << " threads switched\n";
    for (std::size_t i = 0; i < byMapping.size() && i < 8; ++i)
        std::cout << "figure:   written " << byMapping[i].first << " kB " << byMapping[i].second << "\n";
    std::cout << "figure:   malloc arenas besides the main heap: " << mallocArenas(pid) << " (floor "
              << mallocArenas(floorPid) << ")\n";

    RecordProperty("private_dirty_kb", static_cast<int>(memory["Private_Dirty"]));
    RecordProperty("idle_cpu_ms", static_cast<int>(closed[0].cpuMs));
}

// Start-up, warm: exec to the tray item on the status notifier watcher, of the program as a guard that is on
// and signed in finds itself at a start (set up, then killed), and of the floor.
TEST(FiguresTest, DISABLED_TheGuardedProgramsStart) {
    const char* floorProgram = std::getenv("VESTAGON_E2E_FLOOR");
    if (!floorProgram || ::access(floorProgram, X_OK) != 0) GTEST_SKIP() << "no floor program ($VESTAGON_E2E_FLOOR)";
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    (void)program.stop(SIGKILL, 5);
    const std::string self = std::getenv("VESTAGON_E2E_PROGRAM") ? std::getenv("VESTAGON_E2E_PROGRAM")
                                                                 : VESTAGON_BINARY_DIR "/Kestrane/app/Vestagon";
    const auto starts = pairedStarts(desktop, self, floorProgram, 7);
    std::cout << "figure: start-up of the guarded, signed-in program, exec -> tray item registered (warm, 7 rounds "
              << "alternating with the floor): " << starts.program * 1000 << " ms, floor " << starts.floor * 1000
              << " ms; paired ratio " << std::fixed << std::setprecision(2) << starts.ratio << " (goal <= 2x)\n";
}

/// The process's written private memory now, in MB.
double writtenMB(pid_t pid) { return static_cast<double>(procFields(pid, "smaps_rollup")["Private_Dirty"]) / 1024.0; }

/// The children of process `pid` now.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that ends meanwhile fails the read, which the stream reports by throwing.
        std::string stat;
        try {
            std::ifstream in(entry.path() / "stat");
            stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            continue;
        }
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == pid) out.push_back(std::stoi(name));
    }
    return out;
}

/// The highest written memory of the guard, and of the processes it started, over a stretch (sampled ten
/// times a second on a thread of its own until stopped).
class PeakWatch {
public:
    explicit PeakWatch(pid_t pid)
        : watcher_([this, pid] {
              while (!stop_) {
                  guard_ = std::max(guard_.load(), writtenMB(pid));
                  double children = 0;
                  for (pid_t child : childrenOf(pid)) {
                      try {
                          children += writtenMB(child);
                      } catch (const std::ios_base::failure&) {
                          // it ended meanwhile
                      }
                  }
                  children_ = std::max(children_.load(), children);
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          }) {}
    ~PeakWatch() { stopped(); }
    PeakWatch(const PeakWatch&) = delete;
    PeakWatch& operator=(const PeakWatch&) = delete;

    /// Stops sampling: the guard's peak and its children's.
    std::pair<double, double> stopped() {
        stop_ = true;
        if (watcher_.joinable()) watcher_.join();
        return {guard_, children_};
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> guard_{0}, children_{0};
    std::thread watcher_;
};

/// Whether the process maps any library whose path holds one of `names`.
bool mapsAny(pid_t pid, const std::vector<std::string>& names) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        for (const auto& name : names)
            if (line.find(name) != std::string::npos) return true;
    return false;
}

TEST(FiguresTest, DISABLED_TheGuardAfterAnIntrudersPhotosAndClip) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    if (auto why = testsupport::CameraStandIn::missing()) GTEST_SKIP() << *why;
    testsupport::CameraStandIn camera(desktop.home());
    testsupport::GuardedProgram program(desktop);
    program.useCamera(camera);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    const pid_t pid = program.pid();
    auto& service = desktop.service();

    auto windows = [&] {
        std::vector<std::string> ids;
        std::istringstream lines(
            desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py windows"));
        for (std::string line; std::getline(lines, line);) ids.push_back(line.substr(0, line.find(' ')));
        return ids;
    };
    // At rest: no window shown, no request or clip library loaded and no clip writer running; then a while
    // for the trims that follow.
    const std::vector<std::string> optional = {"/libcurl.so", "/libavcodec.so", "/libavformat.so", "/libx264.so"};
    auto rest = [&] {
        for (const auto& id : windows())
            (void)desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py close " + id);
        const bool quiet = testsupport::waitFor(
            [&] { return windows().empty() && !mapsAny(pid, optional) && childrenOf(pid).empty(); }, 120);
        // The heap's trim after the last window says nothing when it is done: a bounded while for it.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        return quiet;
    };
    // The vault page the program offers once the owner is signed in comes a moment after the set-up.
    (void)testsupport::waitFor([&] { return !windows().empty(); }, 30);
    ASSERT_TRUE(rest()) << "the guard did not come to rest\n" << program.log();
    const double before = writtenMB(pid);

    // Three intruders in turn, each photographed and filmed, each alert sent, then the guarded window closed.
    std::ostringstream rounds;
    double after = before, peak = 0, writerPeak = 0;
    for (int round = 1; round <= 3; ++round) {
        const auto alerts = service.requests("/api/alert").size();
        const auto pending = service.requests("/api/watch/pending").size();
        PeakWatch watch(pid);
        ASSERT_TRUE(program.unlockAnew()) << program.failure();
        ASSERT_TRUE(service.waitForRequests("/api/watch/pending", pending + 1, std::chrono::seconds(20)))
            << program.log();
        const std::string id = e2e::jsonBody(service.requests("/api/watch/pending")[pending]).value("eventId", "");
        ASSERT_TRUE(program.waitForState(
            [&](const platform::Json& state) { return e2e::unlockIn(state, id)["videoFile"].is_string(); }, 60))
            << "no clip\n"
            << program.log();
        ASSERT_TRUE(service.waitForRequests("/api/alert", alerts + 1, std::chrono::seconds(90))) << program.log();
        ASSERT_TRUE(rest()) << "the guard did not come to rest after the clip\n" << program.log();
        const auto [guardPeak, childrenPeak] = watch.stopped();
        after = writtenMB(pid);
        peak = std::max(peak, guardPeak);
        writerPeak = std::max(writerPeak, childrenPeak);
        rounds << (round > 1 ? ", " : "") << after << " MB";
    }
    ASSERT_TRUE(program.running()) << program.log();
    std::cout << "figure: after an intruder's photos and clip, at rest: written private memory " << after
              << " MB against " << before << " MB before the first clip (" << std::showpos << after - before
              << std::noshowpos << " MB; goal within 1 MB); after each of 3 clips " << rounds.str()
              << "; peak while a clip was made " << peak << " MB in the guard, " << writerPeak
              << " MB in the processes it started\n";
    for (const auto& [kb, path] : writtenByMapping(pid))
        if (kb >= 512) std::cout << "figure:   written " << kb << " kB " << path << "\n";
}

}  // namespace
