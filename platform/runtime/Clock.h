#pragma once
// The three clocks every timer and date in the system reads.
//
// wall:   the calendar clock, seconds since 2001-01-01T00:00:00Z; can be set back or forward.
// uptime: stops while the computer sleeps (CLOCK_MONOTONIC); every wait is measured on it.
// boot:   counts sleep (CLOCK_BOOTTIME); dates the arming across sleep.
#include <cstdint>

namespace platform {

enum class ClockKind { wall, uptime, boot };

class Clock {
public:
    virtual ~Clock() = default;
    /// Seconds since 2001-01-01T00:00:00Z.
    virtual double wallSeconds() const = 0;
    /// Nanoseconds of a clock that stands still while the computer sleeps.
    virtual std::uint64_t uptimeNanoseconds() const = 0;
    /// Nanoseconds of a clock that keeps counting while the computer sleeps.
    virtual std::uint64_t bootNanoseconds() const = 0;
    /// When the computer started, in seconds since 1970; changes only with a reboot (not when the calendar
    /// clock is set).
    virtual double bootTimeSince1970() const = 0;

    /// The reading of one clock in seconds (wall: since 2001; the others: since boot).
    double seconds(ClockKind kind) const;
};

/// The machine's clocks.
class LiveClock final : public Clock {
public:
    double wallSeconds() const override;
    std::uint64_t uptimeNanoseconds() const override;
    std::uint64_t bootNanoseconds() const override;
    double bootTimeSince1970() const override;
};

/// A clock that moves only when a test moves it.
class VirtualClock final : public Clock {
public:
    VirtualClock();
    double wallSeconds() const override { return wall_; }
    std::uint64_t uptimeNanoseconds() const override { return uptimeNs_; }
    std::uint64_t bootNanoseconds() const override { return bootNs_; }
    double bootTimeSince1970() const override { return bootTime1970_; }

    /// Time passes while awake: all three clocks move.
    void advance(double seconds);
    /// Time passes while asleep: wall and boot clocks move, uptime stands still.
    void sleep(double seconds);
    /// Sets the calendar clock alone, as a user changing the date would.
    void setWall(double secondsSince2001) { wall_ = secondsSince2001; }
    /// A reboot: boot time moves to now, uptime and boot clocks restart.
    void reboot(double newBootTimeSince1970);

private:
    double wall_;
    std::uint64_t uptimeNs_;
    std::uint64_t bootNs_;
    double bootTime1970_;
};

/// Seconds between 1970-01-01 and 2001-01-01.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

}  // namespace platform
