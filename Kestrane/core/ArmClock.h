#pragma once
// The clock readings that date the arming: a monotonic clock that keeps counting while the computer
// sleeps, and the boot time, which tells a restart apart.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vestagon {

struct ArmClock {
    /// Nanoseconds of a monotonic clock that counts sleep.
    std::function<std::uint64_t()> monotonicNs;
    /// The boot time in seconds since 1970, or none.
    std::function<std::optional<double>()> bootTime;

    /// The installed runtime's boot clock and `kernelBootTime`.
    static ArmClock standard();
};

/// The system boot time in seconds since 1970, or none when it cannot be had. Read from the installed
/// runtime's clock (the real-time clock less the boot clock), else from the kernel's "btime".
std::optional<double> kernelBootTime();

/// The "btime" line of /proc/stat's text, or none when it is missing or not a positive number.
std::optional<double> bootTimeFromProcStat(std::string_view stat);

}  // namespace vestagon
