#include "platform/runtime/Clock.h"

#include <cmath>
#include <ctime>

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
double LiveClock::bootTimeSince1970() const {
    // The real-time clock minus the time since boot; whole seconds, so that two readings agree.
    double real = static_cast<double>(nanoseconds(CLOCK_REALTIME)) / 1e9;
    double sinceBoot = static_cast<double>(nanoseconds(CLOCK_BOOTTIME)) / 1e9;
    return std::floor(real - sinceBoot + 0.5);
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
