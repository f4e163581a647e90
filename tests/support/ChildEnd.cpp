#include "tests/support/ChildEnd.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

/// Waits up to `seconds` for the process behind `pid` to end; false when it has not.
bool waitForEnd(pid_t pid, double seconds) {
    // By the system call: glibc's declaration of pidfd_open lacks C linkage.
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return false;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    bool ended = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        int rc = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 60'000)));
        if (rc > 0) {
            ended = true;
            break;
        }
        if ((rc == 0 || errno == EINTR) && Clock::now() < deadline) continue;
        break;
    }
    ::close(fd);
    return ended;
}

/// The whole text of a /proc file; empty when it cannot be read.
std::string procText(pid_t pid, const char* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

double bootSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int ChildEnd::code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

double ChildEnd::asleep() const { return std::max(0.0, seconds - onCpu - waitingForCpu); }

std::string ChildEnd::figures() const {
    char text[160];
    std::snprintf(text, sizeof text, "%.1f s: %.1f s on a CPU, %.1f s waiting for one, %.1f s asleep", seconds, onCpu,
                  waitingForCpu, asleep());
    return text;
}

std::optional<ChildEnd> childEnd(pid_t pid, double seconds) {
    if (pid <= 0) return std::nullopt;
    if (seconds > 0) waitForEnd(pid, seconds);
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid)
        return std::nullopt;
    // Ended and not yet reaped: its /proc files still tell of it.
    const double now = bootSeconds();
    ChildEnd end;
    // Field 22 of stat, its start in clock ticks after boot, is the 20th after the name's closing parenthesis.
    const std::string stat = procText(pid, "stat");
    std::istringstream fields(stat.substr(std::min(stat.rfind(')') + 1, stat.size())));
    std::vector<std::string> after{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    if (after.size() >= 20) end.seconds = now - std::stod(after[19]) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    // schedstat: nanoseconds on a CPU, nanoseconds waiting for one, time slices.
    std::istringstream sched(procText(pid, "schedstat"));
    double onCpu = 0, waiting = 0;
    if (sched >> onCpu >> waiting) {
        end.onCpu = onCpu / 1e9;
        end.waitingForCpu = waiting / 1e9;
    }
    while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
    }
    return end;
}

bool runs(pid_t pid) {
    siginfo_t info{};
    return pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

}  // namespace testsupport
