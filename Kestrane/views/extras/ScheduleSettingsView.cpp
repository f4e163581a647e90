#include "Kestrane/views/extras/ScheduleSettingsView.h"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <algorithm>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/views/owner/OwnerGate.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

std::unique_ptr<icu::Calendar> currentCalendar() {
    TextLocale t = currentTextLocale();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(t.timeZone)),
                                      icu::Locale(t.locale.c_str()), status));
    if (U_FAILURE(status)) return nullptr;
    return cal;
}

/// The hour and minute of `date` in the current calendar; 9:00 when it gives none.
std::pair<int, int> clockTimeOf(platform::Date date) {
    auto cal = currentCalendar();
    if (!cal) return {9, 0};
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(date.since1970() * 1000.0, status);
    int hour = cal->get(UCAL_HOUR_OF_DAY, status);
    int minute = cal->get(UCAL_MINUTE, status);
    if (U_FAILURE(status)) return {9, 0};
    return {hour, minute};
}

}  // namespace

platform::Date todayAtClockTime(int hour, int minute, platform::Date now) {
    auto cal = currentCalendar();
    if (!cal) return now;
    UErrorCode status = U_ZERO_ERROR;
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->setTime(now.since1970() * 1000.0, status);
    cal->set(UCAL_HOUR_OF_DAY, hour);
    cal->set(UCAL_MINUTE, minute);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    UDate at = cal->getTime(status);
    if (U_FAILURE(status)) return now;
    return platform::Date::fromSince1970(at / 1000.0);
}

ScheduleSettingsView::ScheduleSettingsView(std::shared_ptr<TurnOnSchedule> s, std::shared_ptr<KestraneStore> st,
                                           std::function<platform::Date()> n, bool login)
    : schedule(std::move(s)), store(std::move(st)), now(std::move(n)), mayStartAtLogin(login) {}

ScheduleRow ScheduleSettingsView::row(const ScheduleTime& time) const {
    const platform::Date at = todayAtClockTime(time.hour, time.minute, now());
    return {time.id, scheduleDaysWords(time.weekdays) + " at " + formatShortTime(at), time.isOn};
}

std::vector<ScheduleRow> ScheduleSettingsView::rows() const {
    std::vector<ScheduleRow> out;
    for (const auto& time : schedule->times.get()) out.push_back(row(time));
    return out;
}

namespace {

constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};
constexpr StateKey<std::set<int>> kNewDays{"newDays"};
constexpr StateKey<std::optional<platform::Date>> kNewTime{"newTime"};
constexpr StateKey<std::optional<std::string>> kProblem{"problem"};

}  // namespace

View ScheduleSettingsView::body(ViewContext& ctx) const {
    ctx.observe(*schedule);
    auto ownerFor = ctx.state(kOwnerFor, std::nullopt);
    auto newDays = ctx.state(kNewDays, {2, 3, 4, 5, 6});
    auto newTime = ctx.state(kNewTime, std::nullopt);
    auto problem = ctx.state(kProblem, std::nullopt);
    if (!newTime.get()) newTime.set(todayAtClockTime(9, 0, now()));

    std::weak_ptr<TurnOnSchedule> weak = schedule;
    auto removeNow = [weak](const platform::UUID& id) {
        auto s = weak.lock();
        if (!s) return;
        std::vector<ScheduleTime> list = s->times.get();
        std::erase_if(list, [&id](const ScheduleTime& t) { return t.id == id; });
        s->times = std::move(list);
        s->save();
    };
    ScheduleSettingsLayout::Actions actions{
        .setOn =
            [weak, ownerFor](const platform::UUID& id, bool on) {
                auto s = weak.lock();
                if (!s) return;
                if (on) {
                    s->setOn(id, true);
                    return;
                }
                runAsOwner(changeReason, changeSubtitle, ownerFor, [weak, id] {
                    if (auto held = weak.lock()) held->setOn(id, false);
                });
            },
        .remove =
            [ownerFor, removeNow](const platform::UUID& id) {
                runAsOwner(changeReason, changeSubtitle, ownerFor, [removeNow, id] { removeNow(id); });
            },
        .toggleDay =
            [newDays, problem](int day) {
                problem.set(std::nullopt);
                std::set<int> days = newDays.get();
                if (!days.erase(day)) days.insert(day);
                newDays.set(std::move(days));
            },
        .add =
            [weak, newDays, newTime, problem] {
                auto s = weak.lock();
                if (!s) return;
                if (newDays.get().empty()) {
                    problem.set(std::string(noDayProblem));
                    return;
                }
                auto [hour, minute] = newTime.get() ? clockTimeOf(*newTime.get()) : std::pair{9, 0};
                s->add(newDays.get(), hour, minute);
            },
    };
    Binding<platform::Date> pickerTime([newTime, n = now] { return newTime.get().value_or(n()); },
                                       [newTime](platform::Date d) { newTime.set(d); });
    // Return in the time field adds the time, as "Add" does.
    View picker = DatePicker("", pickerTime).labelsHidden().onSubmit(actions.add);

    ScheduleSettingsLayout layout{{rows(), newDays.get(), problem.get(), mayStartAtLogin}, std::move(actions), picker};
    View page = ScrollView(View(layout), true, true).frame(460, 600).background(Fill(Theme::ground));
    return withAppearance(page).modifier(OwnerGate{ownerFor});
}

}  // namespace vestagon
