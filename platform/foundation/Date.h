#pragma once
// A point in time: seconds since 2001-01-01T00:00:00Z as a double, the form every stored date starts from.
#include <compare>
#include <cstddef>
#include <functional>

#include "platform/runtime/Clock.h"

namespace platform {

struct Date {
    double secondsSince2001 = 0;

    /// The installed runtime's wall clock (the machine's clock when no runtime is installed).
    static Date now();
    static Date fromSince1970(double seconds) { return Date{seconds - kSecondsFrom1970To2001}; }
    static Date fromSince2001(double seconds) { return Date{seconds}; }
    /// 0001-01-01T00:00:00Z (Julian calendar, as the platform counted it).
    static constexpr Date distantPast() { return Date{-63114076800.0}; }
    /// 4001-01-01T00:00:00Z.
    static constexpr Date distantFuture() { return Date{63113904000.0}; }

    double since1970() const { return secondsSince2001 + kSecondsFrom1970To2001; }
    Date adding(double seconds) const { return Date{secondsSince2001 + seconds}; }
    /// Seconds from `other` to this date (positive when this date is later).
    double since(Date other) const { return secondsSince2001 - other.secondsSince2001; }

    auto operator<=>(const Date&) const = default;
    bool operator==(const Date&) const = default;
};

}  // namespace platform

template <>
struct std::hash<platform::Date> {
    std::size_t operator()(const platform::Date& d) const noexcept { return std::hash<double>{}(d.secondsSince2001); }
};
