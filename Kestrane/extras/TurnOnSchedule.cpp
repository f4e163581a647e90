#include "Kestrane/extras/TurnOnSchedule.h"

#include <cinttypes>
#include <cstdio>

#include "platform/foundation/Data.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Weak.h"
#include "platform/system/ClockNotices.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("watch");
    return logger;
}

/// The times stored under the key; none when there is a value that can't be read as a list of times.
std::optional<std::vector<ScheduleTime>> decode(const platform::DefaultsValue& value) {
    const platform::Data* data = value.get<platform::Data>();
    if (!data) return std::nullopt;
    auto json = platform::parseJson(platform::stringFrom(*data));
    if (!json || !json->is_array()) return std::nullopt;
    std::vector<ScheduleTime> list;
    for (const auto& element : *json) {
        auto time = ScheduleTime::fromJson(element);
        if (!time) return std::nullopt;  // one bad element makes the whole list unreadable
        list.push_back(*time);
    }
    return list;
}

}  // namespace

TurnOnSchedule::TurnOnSchedule(Options options) : options_(std::move(options)) {
    if (auto stored = options_.defaults->objectForKey(timesKey)) {
        if (auto list = decode(*stored))
            times = *list;
        else
            unreadable_ = *stored;
    }
}

TurnOnSchedule::~TurnOnSchedule() { cancelTimer(); }

constinit platform::SharedInstance<TurnOnSchedule> TurnOnSchedule::instance{[] {
    return std::make_shared<TurnOnSchedule>(Options{platform::Defaults::standardShared(), {}, {}});
}};

std::unique_ptr<icu::Calendar> TurnOnSchedule::calendar() const {
    if (options_.calendar) return options_.calendar();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> current(icu::Calendar::createInstance(status));
    if (U_FAILURE(status)) return nullptr;
    return current;
}

platform::Date TurnOnSchedule::now() const { return options_.now ? options_.now() : platform::Date::now(); }

std::optional<platform::Date> TurnOnSchedule::lastChecked() const {
    return options_.defaults->dateForKey(lastCheckedKey);
}

void TurnOnSchedule::setLastChecked(std::optional<platform::Date> date) {
    // Set at every wake: written from a worker, so that a wake (or a storm of them) never waits on the disk.
    constexpr auto soon = platform::Defaults::Write::soon;
    bool ok = date ? options_.defaults->setDate(lastCheckedKey, *date, soon)
                   : options_.defaults->removeObjectForKey(lastCheckedKey, soon);
    if (!ok) log().error("schedule: the check mark wasn't saved");
}

int TurnOnSchedule::activeCount() const {
    int count = 0;
    for (const auto& t : times.get()) count += t.isOn ? 1 : 0;
    return count;
}

void TurnOnSchedule::add(std::set<int> weekdays, int hour, int minute) {
    if (weekdays.empty()) return;
    times.modify([&](std::vector<ScheduleTime>& list) {
        list.push_back({platform::UUID::random(), std::move(weekdays), hour, minute, true});
    });
    save();
}

void TurnOnSchedule::setOn(const platform::UUID& id, bool isOn) {
    const auto& list = times.get();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id != id) continue;
        times.modify([&](std::vector<ScheduleTime>& all) { all[i].isOn = isOn; });
        save();
        return;
    }
}

void TurnOnSchedule::save() {
    auto& defaults = *options_.defaults;
    if (unreadable_) {
        // What could not be read is kept once, before the first save writes over it.
        if (defaults.setObject(keptAsideKey, *unreadable_)) {
            log().error("schedule: the stored times couldn't be read; kept aside as {}",
                        platform::Public(keptAsideKey));
            unreadable_.reset();
        } else {
            log().error("schedule: the unreadable times couldn't be kept aside; not saved");
        }
    }
    if (!unreadable_) {
        platform::Json list = platform::Json::array();
        for (const auto& t : times.get()) list.push_back(t.toJson());
        if (!defaults.setData(timesKey, platform::dataFrom(platform::dump(list))))
            log().error("schedule: the times weren't saved");
    }
    if (!lastChecked() || !arm_) setLastChecked(now());
    scheduleNext();
}

void TurnOnSchedule::start(Arm arm) {
    arm_ = std::move(arm);
    auto self = shared_from_this();
    auto onNotice = platform::weakly(self, [](TurnOnSchedule& s, const platform::Notice&) { s.check(); });
    platform::NoticeCenter& workspace = options_.workspace ? *options_.workspace : platform::workspaceNoticeCenter();
    platform::NoticeCenter& clock = options_.clock ? *options_.clock : platform::clockNoticeCenter();
    observers_.push_back(workspace.addObserver(platform::workspace_notice::didWake, onNotice));
    observers_.push_back(clock.addObserver(platform::clock_notice::systemClockDidChange, onNotice));
    observers_.push_back(clock.addObserver(platform::clock_notice::timeZoneDidChange, onNotice));
    check();
}

void TurnOnSchedule::check() {
    platform::Date n = now();
    auto cal = calendar();
    if (cal) {
        if (auto due = latestDueStart(times.get(), lastChecked(), n, *cal)) {
            const auto& [time, start] = *due;
            auto ago = static_cast<std::int64_t>(n.since(start));
            log().notice("schedule: on for a start {} s ago", ago);
            if (arm_) {
                auto fresh = calendar();
                auto arm = arm_;
                arm(occurrence(time, start, fresh ? *fresh : *cal));
            }
        }
    }
    setLastChecked(n);
    scheduleNext();
}

void TurnOnSchedule::cancelTimer() {
    if (timer_ && platform::hasRuntime()) platform::runtime().loop().cancel(timer_);
    timer_ = 0;
}

void TurnOnSchedule::scheduleNext() {
    cancelTimer();
    if (!arm_) return;
    auto cal = calendar();
    if (!cal) return;
    auto next = nextStart(now(), times.get(), *cal);
    if (!next) return;
    double delay = std::max(minimumDelay, next->second.since(now()));
    // On the calendar clock: time asleep counts, and a clock set is answered by a check anyway.
    deadline_ = platform::clockSeconds(platform::ClockKind::wall) + delay;
    timer_ = platform::runtime().loop().schedule(platform::ClockKind::wall, deadline_, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->timer_ = 0;
        self->check();
    });
}

std::optional<TurnOnSchedule::Start> TurnOnSchedule::nextStart(platform::Date after,
                                                               const std::vector<ScheduleTime>& list,
                                                               const icu::Calendar& calendar) {
    auto horizon = schedulecalendar::addingDays(after, 8, calendar);
    platform::Date end = horizon ? *horizon : after.adding(horizonFallback);
    std::optional<Start> best;
    for (const auto& time : list) {
        if (!time.isOn || time.weekdays.empty() || !(after < end)) continue;
        std::optional<platform::Date> first;
        auto day = schedulecalendar::startOfDay(after, calendar);
        while (day && *day <= end && !first) {
            if (auto c = time.candidate(*day, calendar); c && after < *c && *c <= end) first = c;
            day = schedulecalendar::addingDays(*day, 1, calendar);
        }
        if (first && (!best || *first < best->second)) best = Start{time, *first};
    }
    return best;
}

std::optional<TurnOnSchedule::Start> TurnOnSchedule::latestDueStart(const std::vector<ScheduleTime>& list,
                                                                    std::optional<platform::Date> mark,
                                                                    platform::Date now, const icu::Calendar& calendar) {
    if (!mark) return std::nullopt;
    platform::Date floor = now.adding(-lookBack);
    platform::Date open = floor >= *mark ? floor : *mark;
    std::optional<Start> best;
    for (const auto& time : list) {
        auto starts = time.starts(open, now, calendar);
        if (starts.empty()) continue;
        if (!best || starts.back() > best->second) best = Start{time, starts.back()};
    }
    return best;
}

Occurrence TurnOnSchedule::occurrence(const ScheduleTime& time, platform::Date start, const icu::Calendar& calendar) {
    auto [year, month, day] = schedulecalendar::yearMonthDay(start, calendar);
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    return {time.id, start, start, time.id.uuidString() + "/" + date};
}

}  // namespace vestagon
