#include "KestraneWidgets/StatusProvider.h"

#include <cstdint>

namespace vestagon {

namespace {

// The stored record, or the empty status when it is missing or does not decode.
WidgetStatus statusIn(const std::optional<platform::Defaults::Dictionary>& suite) {
    if (!suite) return {};
    auto it = suite->find(std::string(WidgetStatus::key));
    if (it == suite->end()) return {};
    const auto* data = it->second.get<platform::Data>();
    if (!data) return {};
    return WidgetStatus::fromJSON(platform::stringFrom(*data)).value_or(WidgetStatus{});
}

// The flag as a Boolean reader takes it: a Boolean, or a number other than zero; false when absent.
bool videoIn(const std::optional<platform::Defaults::Dictionary>& suite) {
    if (!suite) return false;
    auto it = suite->find(std::string(WidgetStatus::videoKey));
    if (it == suite->end()) return false;
    if (const auto* b = it->second.get<bool>()) return *b;
    if (const auto* i = it->second.get<std::int64_t>()) return *i != 0;
    if (const auto* d = it->second.get<double>()) return *d != 0;
    return false;
}

}  // namespace

std::optional<platform::ui::ColorScheme> StatusProvider::colorScheme() const {
    auto suite = suite_();
    if (!suite) return std::nullopt;
    auto it = suite->find(std::string(WidgetStatus::appearanceKey));
    const auto* raw = it == suite->end() ? nullptr : it->second.get<std::string>();
    if (raw && *raw == "dark") return platform::ui::ColorScheme::dark;
    if (raw && *raw == "light") return platform::ui::ColorScheme::light;
    return std::nullopt;
}

StatusProvider::SuiteReader StatusProvider::appGroupSuite() {
    return [] { return platform::Defaults::readSuite(platform::Defaults::appGroupSuiteName); };
}

StatusProvider::StatusProvider(SuiteReader suite, std::shared_ptr<const DayCalendar> calendar)
    : suite_(std::move(suite)), calendar_(std::move(calendar)) {}

StatusEntry StatusProvider::placeholder(const Context&) const { return StatusEntry::sample(platform::Date::now()); }

void StatusProvider::getSnapshot(const Context& context, std::function<void(StatusEntry)> completion) const {
    auto now = platform::Date::now();
    completion(context.isPreview ? StatusEntry::sample(now) : liveEntry(now));
}

void StatusProvider::getTimeline(const Context&,
                                 std::function<void(platform::widgets::Timeline<StatusEntry>)> completion) const {
    auto now = platform::Date::now();
    StatusEntry live = liveEntry(now);
    auto calendar = calendar_ ? calendar_ : makeCurrentCalendar();
    platform::widgets::Timeline<StatusEntry> timeline;
    timeline.policy = platform::widgets::ReloadPolicy::atEnd;
    for (auto date : timelineDates(now, *calendar)) timeline.entries.push_back({date, live.status, live.video});
    completion(std::move(timeline));
}

std::vector<platform::Date> StatusProvider::timelineDates(platform::Date now, const DayCalendar& calendar) {
    std::vector<platform::Date> dates{now};
    auto today = calendar.startOfDay(now);
    if (!today) return dates;
    auto next = calendar.addingDays(*today, 1);
    if (!next) return dates;
    dates.push_back(*next);
    if (auto after = calendar.addingDays(*next, 1)) dates.push_back(*after);
    return dates;
}

StatusEntry StatusProvider::liveEntry(platform::Date now) const {
    // Once for the record and once for the flag, as two reads of the suite.
    WidgetStatus status = statusIn(suite_());
    bool video = videoIn(suite_());
    return {now, status, video};
}

}  // namespace vestagon
