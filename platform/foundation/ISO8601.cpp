#include "platform/foundation/ISO8601.h"

#include <cmath>
#include <cstdint>

namespace platform {

namespace {

// Calendar arithmetic on Julian day numbers. Dates before 1582-10-15 are in the Julian calendar, as the
// platform's Gregorian calendar counted them, so that the distant past reads 0001-01-01.
constexpr std::int64_t kJulianDayOf2001 = 2451911;
constexpr std::int64_t kGregorianStart = 2299161;  // 1582-10-15

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t julianDayOf(Civil c, bool gregorian) {
    std::int64_t a = (14 - c.month) / 12;
    std::int64_t y = c.year + 4800 - a;
    std::int64_t m = c.month + 12 * a - 3;
    std::int64_t base = c.day + (153 * m + 2) / 5 + 365 * y + floorDiv(y, 4);
    return gregorian ? base - floorDiv(y, 100) + floorDiv(y, 400) - 32045 : base - 32083;
}

std::int64_t julianDayOf(Civil c) {
    std::int64_t g = julianDayOf(c, true);
    return g >= kGregorianStart ? g : julianDayOf(c, false);
}

Civil civilOf(std::int64_t j) {
    std::int64_t f = j + 1401;
    if (j >= kGregorianStart) f += (((4 * j + 274277) / 146097) * 3) / 4 - 38;
    std::int64_t e = 4 * f + 3;
    std::int64_t g = (e % 1461) / 4;
    std::int64_t h = 5 * g + 2;
    int day = static_cast<int>((h % 153) / 5 + 1);
    int month = static_cast<int>(((h / 153 + 2) % 12) + 1);
    std::int64_t year = e / 1461 - 4716 + (12 + 2 - month) / 12;
    return {year, month, day};
}

bool isLeap(std::int64_t year, bool gregorian) {
    if (!gregorian) return year % 4 == 0;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(std::int64_t year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) return isLeap(year, year > 1582) ? 29 : 28;
    return days[month - 1];
}

void appendNumber(std::string& out, std::int64_t value, int width) {
    if (value < 0) {
        out += '-';
        value = -value;
    }
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

// Reads exactly `count` digits at `pos`.
bool readDigits(std::string_view text, std::size_t& pos, int count, int& value) {
    if (pos + static_cast<std::size_t>(count) > text.size()) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        char ch = text[pos + static_cast<std::size_t>(i)];
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
    }
    pos += static_cast<std::size_t>(count);
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char ch) {
    if (pos >= text.size() || text[pos] != ch) return false;
    ++pos;
    return true;
}

}  // namespace

std::string iso8601(Date date) {
    // Years 1 to 9999 are what the form can hold; dates beyond are written at the nearer end.
    constexpr double lowest = -63114076800.0;   // 0001-01-01T00:00:00Z
    constexpr double highest = 252423993599.0;  // 9999-12-31T23:59:59Z
    double seconds = date.secondsSince2001;
    if (std::isnan(seconds)) seconds = 0;
    seconds = std::floor(std::fmin(std::fmax(seconds, lowest), highest));
    auto whole = static_cast<std::int64_t>(seconds);
    std::int64_t days = floorDiv(whole, 86400);
    std::int64_t secondOfDay = whole - days * 86400;
    Civil c = civilOf(kJulianDayOf2001 + days);

    std::string out;
    out.reserve(20);
    appendNumber(out, c.year, 4);
    out += '-';
    appendNumber(out, c.month, 2);
    out += '-';
    appendNumber(out, c.day, 2);
    out += 'T';
    appendNumber(out, secondOfDay / 3600, 2);
    out += ':';
    appendNumber(out, secondOfDay / 60 % 60, 2);
    out += ':';
    appendNumber(out, secondOfDay % 60, 2);
    out += 'Z';
    return out;
}

std::optional<Date> parseISO8601(std::string_view text) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, month) ||
        !expect(text, pos, '-') || !readDigits(text, pos, 2, day) || !expect(text, pos, 'T') ||
        !readDigits(text, pos, 2, hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, minute) ||
        !expect(text, pos, ':') || !readDigits(text, pos, 2, second))
        return std::nullopt;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;

    double fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        double scale = 0.1;
        std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }

    int offsetSeconds = 0;
    if (pos >= text.size()) return std::nullopt;
    if (text[pos] == 'Z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!readDigits(text, pos, 2, oh)) return std::nullopt;
        if (pos < text.size() && text[pos] == ':') ++pos;
        if (!readDigits(text, pos, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;

    std::int64_t days = julianDayOf({year, month, day}) - kJulianDayOf2001;
    const std::int64_t ofDay = std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second - offsetSeconds;
    double seconds = static_cast<double>(days * 86400 + ofDay);
    return Date{seconds + fraction};
}

}  // namespace platform
