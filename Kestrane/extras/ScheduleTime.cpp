#include "Kestrane/extras/ScheduleTime.h"

#include <array>
#include <cstdint>

namespace vestagon {

namespace {

UDate udate(platform::Date date) { return date.since1970() * 1000.0; }

platform::Date dateOf(UDate value) { return platform::Date::fromSince1970(value / 1000.0); }

std::unique_ptr<icu::Calendar> copyAt(const icu::Calendar& calendar, platform::Date date) {
    std::unique_ptr<icu::Calendar> c(calendar.clone());
    if (!c) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    c->setTime(udate(date), status);
    if (U_FAILURE(status)) return nullptr;
    return c;
}

std::optional<platform::Date> timeOf(icu::Calendar& c) {
    UErrorCode status = U_ZERO_ERROR;
    UDate value = c.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return dateOf(value);
}

}  // namespace

namespace schedulecalendar {

std::optional<platform::Date> startOfDay(platform::Date date, const icu::Calendar& calendar) {
    auto c = copyAt(calendar, date);
    if (!c) return std::nullopt;
    c->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    c->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    c->set(UCAL_HOUR_OF_DAY, 0);
    c->set(UCAL_MINUTE, 0);
    c->set(UCAL_SECOND, 0);
    c->set(UCAL_MILLISECOND, 0);
    return timeOf(*c);
}

std::optional<platform::Date> addingDays(platform::Date date, int days, const icu::Calendar& calendar) {
    auto c = copyAt(calendar, date);
    if (!c) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    c->add(UCAL_DATE, days, status);
    if (U_FAILURE(status)) return std::nullopt;
    return timeOf(*c);
}

std::array<int, 3> yearMonthDay(platform::Date date, const icu::Calendar& calendar) {
    auto c = copyAt(calendar, date);
    if (!c) return {0, 0, 0};
    UErrorCode status = U_ZERO_ERROR;
    int year = c->get(UCAL_EXTENDED_YEAR, status);
    int month = c->get(UCAL_MONTH, status) + 1;
    int day = c->get(UCAL_DATE, status);
    if (U_FAILURE(status)) return {0, 0, 0};
    return {year, month, day};
}

}  // namespace schedulecalendar

std::optional<platform::Date> ScheduleTime::candidate(platform::Date day, const icu::Calendar& calendar) const {
    auto c = copyAt(calendar, day);
    if (!c) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int weekday = c->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status) || weekdays.count(weekday) == 0) return std::nullopt;
    c->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    c->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    c->set(UCAL_HOUR_OF_DAY, hour);
    c->set(UCAL_MINUTE, minute);
    c->set(UCAL_SECOND, 0);
    c->set(UCAL_MILLISECOND, 0);
    return timeOf(*c);
}

std::vector<platform::Date> ScheduleTime::starts(platform::Date after, platform::Date through,
                                                 const icu::Calendar& calendar) const {
    std::vector<platform::Date> found;
    if (!isOn || weekdays.empty() || !(after < through)) return found;
    auto day = schedulecalendar::startOfDay(after, calendar);
    while (day && *day <= through) {
        if (auto start = candidate(*day, calendar); start && after < *start && *start <= through)
            found.push_back(*start);
        day = schedulecalendar::addingDays(*day, 1, calendar);
    }
    return found;
}

platform::Json ScheduleTime::toJson() const {
    platform::Json days = platform::Json::array();
    for (int d : weekdays) days.push_back(d);
    return platform::JsonWriter()
        .add("id", id.uuidString())
        .add("weekdays", days)
        .add("hour", hour)
        .add("minute", minute)
        .add("isOn", platform::Json(isOn))
        .json();
}

std::optional<ScheduleTime> ScheduleTime::fromJson(const platform::Json& value) {
    auto id = platform::readString(value, "id");
    auto days = platform::readArray(value, "weekdays");
    auto hour = platform::readInt(value, "hour");
    auto minute = platform::readInt(value, "minute");
    auto isOn = platform::readBool(value, "isOn");
    if (!id || !days || !hour || !minute || !isOn) return std::nullopt;
    auto uuid = platform::UUID::parse(*id);
    if (!uuid) return std::nullopt;
    ScheduleTime time;
    time.id = *uuid;
    for (const auto& d : *days) {
        auto day = platform::readInt(d);
        if (!day || *day < INT32_MIN || *day > INT32_MAX) return std::nullopt;
        time.weekdays.insert(static_cast<int>(*day));
    }
    if (*hour < INT32_MIN || *hour > INT32_MAX || *minute < INT32_MIN || *minute > INT32_MAX) return std::nullopt;
    time.hour = static_cast<int>(*hour);
    time.minute = static_cast<int>(*minute);
    time.isOn = *isOn;
    return time;
}

}  // namespace vestagon
