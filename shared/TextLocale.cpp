#include "shared/TextLocale.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <mutex>

namespace vestagon {

namespace {

std::mutex& pinMutex() {
    static std::mutex m;
    return m;
}
std::optional<TextLocale>& pinned() {
    static std::optional<TextLocale> p;
    return p;
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

icu::Locale localeOf(const TextLocale& t) { return icu::Locale(t.locale.c_str()); }

std::unique_ptr<icu::TimeZone> zoneOf(const TextLocale& t) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(t.timeZone)));
}

UDate udate(platform::Date d) { return d.since1970() * 1000.0; }

std::string format(icu::DateFormat& f, const TextLocale& t, platform::Date date) {
    f.adoptTimeZone(zoneOf(t).release());
    icu::UnicodeString out;
    f.format(udate(date), out);
    return utf8(out);
}

// Formatters cost more to make than to use: keep one per locale, zone and form, on each thread.
icu::DateFormat* cachedFormat(const TextLocale& t, const std::string& form,
                              const std::function<icu::DateFormat*(const icu::Locale&)>& make) {
    thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>> cache;
    std::string key = t.locale + "|" + t.timeZone + "|" + form;
    auto& slot = cache[key];
    if (!slot) slot.reset(make(localeOf(t)));
    return slot.get();
}

}  // namespace

TextLocale currentTextLocale() {
    {
        std::lock_guard lock(pinMutex());
        if (pinned()) return *pinned();
    }
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    return {icu::Locale::getDefault().getName(), utf8(id)};
}

ScopedTextLocale::ScopedTextLocale(std::string locale, std::string timeZone) {
    std::lock_guard lock(pinMutex());
    previous_ = pinned();
    pinned() = TextLocale{std::move(locale), std::move(timeZone)};
}

ScopedTextLocale::~ScopedTextLocale() {
    std::lock_guard lock(pinMutex());
    pinned() = previous_;
}

std::string formatDate(platform::Date date, std::string_view skeleton) {
    TextLocale t = currentTextLocale();
    std::string form(skeleton);
    auto* f = cachedFormat(t, "skeleton:" + form, [&](const icu::Locale& loc) -> icu::DateFormat* {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(loc, status));
        if (U_FAILURE(status)) return nullptr;
        icu::UnicodeString pattern = gen->getBestPattern(icu::UnicodeString::fromUTF8(form), status);
        if (U_FAILURE(status)) return nullptr;
        auto* fmt = new icu::SimpleDateFormat(pattern, loc, status);
        if (U_FAILURE(status)) {
            delete fmt;
            return nullptr;
        }
        return fmt;
    });
    if (!f) return {};
    return format(*f, t, date);
}

std::string formatShortTime(platform::Date date) {
    TextLocale t = currentTextLocale();
    auto* f = cachedFormat(t, "time:short", [](const icu::Locale& loc) {
        return icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc);
    });
    if (!f) return {};
    return format(*f, t, date);
}

std::string formatLongDateShortTime(platform::Date date) {
    TextLocale t = currentTextLocale();
    auto* f = cachedFormat(t, "long:short", [](const icu::Locale& loc) {
        return icu::DateFormat::createDateTimeInstance(icu::DateFormat::kLong, icu::DateFormat::kShort, loc);
    });
    if (!f) return {};
    return format(*f, t, date);
}

std::string formatLongDate(platform::Date date) {
    TextLocale t = currentTextLocale();
    auto* f = cachedFormat(t, "long:none", [](const icu::Locale& loc) {
        return icu::DateFormat::createDateInstance(icu::DateFormat::kLong, loc);
    });
    if (!f) return {};
    return format(*f, t, date);
}

std::string formatMediumDateShortTime(platform::Date date) {
    TextLocale t = currentTextLocale();
    auto* f = cachedFormat(t, "medium:short", [](const icu::Locale& loc) {
        return icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, loc);
    });
    if (!f) return {};
    return format(*f, t, date);
}

DayRelation dayRelation(platform::Date date, platform::Date now) {
    TextLocale t = currentTextLocale();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zoneOf(t).release(), localeOf(t), status));
    if (U_FAILURE(status)) return DayRelation::other;
    auto day = [&](UDate when, int32_t& y, int32_t& m, int32_t& d) {
        cal->setTime(when, status);
        y = cal->get(UCAL_EXTENDED_YEAR, status);
        m = cal->get(UCAL_MONTH, status);
        d = cal->get(UCAL_DATE, status);
    };
    int32_t y1, m1, d1, y2, m2, d2;
    day(udate(date), y1, m1, d1);
    day(udate(now), y2, m2, d2);
    if (U_FAILURE(status)) return DayRelation::other;
    if (y1 == y2 && m1 == m2 && d1 == d2) return DayRelation::sameDay;
    // The day before is now less one calendar day; when that cannot be formed only the same-day test counts.
    cal->setTime(udate(now), status);
    cal->add(UCAL_DATE, -1, status);
    if (U_FAILURE(status)) return DayRelation::other;
    int32_t y3 = cal->get(UCAL_EXTENDED_YEAR, status), m3 = cal->get(UCAL_MONTH, status),
            d3 = cal->get(UCAL_DATE, status);
    if (U_FAILURE(status)) return DayRelation::other;
    return (y1 == y3 && m1 == m3 && d1 == d3) ? DayRelation::dayBefore : DayRelation::other;
}

}  // namespace vestagon
