#include "platform/runtime/Clock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace platform {

namespace {
std::uint64_t nanoseconds(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(ts.tv_nsec);
}
std::uint64_t toNs(double seconds) { return static_cast<std::uint64_t>(std::llround(seconds * 1e9)); }
}  // namespace

double Clock::seconds(ClockKind kind) const {
    switch (kind) {
        case ClockKind::wall: return wallSeconds();
        case ClockKind::uptime: return static_cast<double>(uptimeNanoseconds()) / 1e9;
        case ClockKind::boot: return static_cast<double>(bootNanoseconds()) / 1e9;
    }
    return 0;
}

double LiveClock::wallSeconds() const {
    return static_cast<double>(nanoseconds(CLOCK_REALTIME)) / 1e9 - kSecondsFrom1970To2001;
}
std::uint64_t LiveClock::uptimeNanoseconds() const { return nanoseconds(CLOCK_MONOTONIC); }
std::uint64_t LiveClock::bootNanoseconds() const { return nanoseconds(CLOCK_BOOTTIME); }
namespace {

// Read once: a boot id changes only with a reboot, which this process does not outlive.
const std::string& currentBootID() {
    static const std::string id = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string line;
        std::getline(in, line);
        return line;
    }();
    return id;
}

// Where the boot time of this boot is remembered: a file that a reboot makes stale (it names its boot).
std::filesystem::path bootTimeFile() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::filesystem::path(cache) / "vestagon" / "boot-time";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "vestagon" / "boot-time";
    return {};
}

// The remembered line, read only from a regular file (a link planted there is not followed) of a line's size.
std::string readBootTimeLine(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    char buffer[128];
    struct stat st {};
    ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, buffer, sizeof buffer) : -1;
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Written as the program's other files are: the owner's alone (0600, in a 0700 folder), through a temporary
// of its own name, renamed over the old one; a link in the way is replaced, never followed.
void writeBootTimeLine(const std::filesystem::path& file, const std::string& line) {
    ::mkdir(file.parent_path().parent_path().c_str(), 0700);
    ::mkdir(file.parent_path().c_str(), 0700);
    std::string temporary = (file.parent_path() / ".boot-time.tmp-XXXXXX").string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool written = ::fchmod(fd, 0600) == 0 &&
                   ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) ::unlink(temporary.c_str());
}

double measuredBootTime() {
    // The real-time clock minus the time since boot, in whole seconds so that two readings agree.
    double real = static_cast<double>(nanoseconds(CLOCK_REALTIME)) / 1e9;
    double sinceBoot = static_cast<double>(nanoseconds(CLOCK_BOOTTIME)) / 1e9;
    return std::floor(real - sinceBoot + 0.5);
}

}  // namespace

// Measured once per boot and remembered: setting the calendar clock later moves "real-time minus time
// since boot", and a boot time that moved would read as a restart to everything that compares it.
double LiveClock::bootTimeSince1970() const {
    static std::mutex mutex;
    static std::string knownBoot;
    static double known = 0;
    std::lock_guard lock(mutex);
    const std::string& boot = currentBootID();
    if (!boot.empty() && boot == knownBoot) return known;

    auto file = bootTimeFile();
    if (!boot.empty() && !file.empty()) {
        std::istringstream in(readBootTimeLine(file));
        std::string storedBoot;
        double storedTime = 0;
        if (in >> storedBoot >> storedTime && storedBoot == boot) {
            knownBoot = boot;
            known = storedTime;
            return known;
        }
    }
    double measured = measuredBootTime();
    if (boot.empty()) return measured;
    knownBoot = boot;
    known = measured;
    if (!file.empty()) writeBootTimeLine(file, boot + " " + std::to_string(static_cast<long long>(measured)) + "\n");
    return known;
}

// 2026-01-05T09:00:00Z, a Monday morning: a fixed start keeps dates in tests reproducible.
VirtualClock::VirtualClock()
    : wall_(789296400.0), uptimeNs_(toNs(3600)), bootNs_(toNs(3600)), bootTime1970_(1767603600.0 - 3600) {}

void VirtualClock::advance(double seconds) {
    if (seconds <= 0) return;
    wall_ += seconds;
    uptimeNs_ += toNs(seconds);
    bootNs_ += toNs(seconds);
}

void VirtualClock::sleep(double seconds) {
    if (seconds <= 0) return;
    wall_ += seconds;
    bootNs_ += toNs(seconds);
}

void VirtualClock::reboot(double newBootTimeSince1970) {
    bootTime1970_ = newBootTimeSince1970;
    uptimeNs_ = 0;
    bootNs_ = 0;
}

}  // namespace platform
