#include "KestraneWidgets/DayCalendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "shared/TextLocale.h"

namespace vestagon {

namespace {

class IcuDayCalendar final : public DayCalendar {
public:
    explicit IcuDayCalendar(std::string zone) : zone_(std::move(zone)) {}

    std::optional<platform::Date> startOfDay(platform::Date date) const override {
        auto cal = calendarAt(date);
        if (!cal) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        int32_t year = cal->get(UCAL_EXTENDED_YEAR, status), month = cal->get(UCAL_MONTH, status),
                day = cal->get(UCAL_DATE, status);
        if (U_FAILURE(status)) return std::nullopt;
        cal->clear();
        cal->set(UCAL_EXTENDED_YEAR, year);
        cal->set(UCAL_MONTH, month);
        cal->set(UCAL_DATE, day);
        // A day whose midnight is skipped starts at the first moment that exists.
        cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        return dateOf(*cal);
    }

    std::optional<platform::Date> addingDays(platform::Date date, int days) const override {
        auto cal = calendarAt(date);
        if (!cal) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        cal->add(UCAL_DATE, days, status);
        if (U_FAILURE(status)) return std::nullopt;
        return dateOf(*cal);
    }

private:
    std::unique_ptr<icu::Calendar> calendarAt(platform::Date date) const {
        UErrorCode status = U_ZERO_ERROR;
        auto* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone_));
        auto cal = std::make_unique<icu::GregorianCalendar>(zone, status);
        if (U_FAILURE(status)) return nullptr;
        cal->setTime(date.since1970() * 1000.0, status);
        if (U_FAILURE(status)) return nullptr;
        return cal;
    }
    static std::optional<platform::Date> dateOf(icu::Calendar& cal) {
        UErrorCode status = U_ZERO_ERROR;
        UDate ms = cal.getTime(status);
        if (U_FAILURE(status)) return std::nullopt;
        return platform::Date::fromSince1970(ms / 1000.0);
    }

    std::string zone_;
};

}  // namespace

std::shared_ptr<const DayCalendar> makeCurrentCalendar(std::optional<std::string> timeZone) {
    return std::make_shared<IcuDayCalendar>(timeZone ? *timeZone : currentTextLocale().timeZone);
}

}  // namespace vestagon
