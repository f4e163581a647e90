#include "Kestrane/app/WidgetPublisher.h"

#include <algorithm>
#include <tuple>

#include "Kestrane/core/KestraneStore.h"

namespace vestagon {

WidgetPublisher::WidgetPublisher(Outputs outputs) : outputs_(std::move(outputs)) {}

namespace {

/// The most recent unlocks the widget lists.
constexpr std::size_t recentShown = 8;

}  // namespace

WidgetPublisher::Unlocks::Unlocks(const std::vector<UnlockEvent>& events) {
    auto all = std::make_shared<std::vector<platform::UUID>>();
    all->reserve(events.size());
    constexpr std::size_t kept = recentShown + 1;
    newest.reserve(kept);
    for (const auto& event : events) {
        all->push_back(event.id);
        if (newest.size() == kept && !(event.date > newest.back().first)) continue;
        // Newest first; among equal dates the list's order stands.
        auto at = std::upper_bound(newest.begin(), newest.end(), event.date,
                                   [](const platform::Date& date, const auto& entry) { return date > entry.first; });
        const auto position = at - newest.begin();
        if (newest.size() == kept) newest.pop_back();
        newest.emplace(newest.begin() + position, event.date, event.id);
    }
    ids = std::move(all);
}

bool WidgetPublisher::Unlocks::operator==(const Unlocks& other) const {
    return (ids == other.ids || (ids && other.ids && *ids == *other.ids)) && newest == other.newest;
}

WidgetPublisher::Inputs WidgetPublisher::Inputs::of(const std::shared_ptr<KestraneStore>& store,
                                                    platform::Publisher<bool> video,
                                                    std::optional<platform::Publisher<std::string>> appearance) {
    return {store->armed.publisher(),
            store->events.publisher(),
            store->pendingConfirm.publisher(),
            std::move(video),
            [weak = std::weak_ptr<KestraneStore>(store)] {
                auto s = weak.lock();
                return s ? s->listing() : 0;
            },
            std::move(appearance)};
}

void WidgetPublisher::start(const Inputs& inputs) {
    if (subscription_) return;
    auto saved = WidgetStatus::load(outputs_.suite);
    since_ = saved.isOn ? saved.since : std::nullopt;
    // Each input is cut down to what the widget shows before it is combined: the combining stages keep their
    // latest values, and a copy of every kept unlock in each would grow with the history.
    using Pending = std::optional<platform::UUID>;
    using Values = std::tuple<bool, Unlocks, Pending, bool>;
    // A change that keeps the listing (most changes of one unlock) passes on the facts of the last list read.
    auto read = std::make_shared<std::optional<std::pair<std::uint64_t, Unlocks>>>();
    auto unlocks = inputs.events.map([listing = inputs.listing, read](const std::vector<UnlockEvent>& events) {
        if (!listing) return Unlocks(events);
        const std::uint64_t now = listing();
        if (!*read || (*read)->first != now) read->emplace(now, Unlocks(events));
        return (*read)->second;
    });
    auto pending = inputs.pendingConfirm.map(
        [](const std::optional<UnlockEvent>& event) { return event ? Pending(event->id) : std::nullopt; });
    auto combined = platform::combineLatest(platform::combineLatest(inputs.armed, unlocks, pending), inputs.video)
                        .map([](const auto& v) {
                            const auto& [a, e, p] = std::get<0>(v);
                            return Values(a, e, p, std::get<1>(v));
                        });
    subscription_ = combined.debounce(debounce).sink([weak = weak_from_this()](const Values& v) {
        if (auto self = weak.lock()) self->publish(std::get<0>(v), std::get<1>(v), std::get<2>(v), std::get<3>(v));
    });
    if (inputs.appearance)
        appearanceSubscription_ = inputs.appearance->sink([weak = weak_from_this()](const std::string& a) {
            if (auto self = weak.lock()) self->publishAppearance(a);
        });
}

void WidgetPublisher::publishAppearance(const std::string& appearance) {
    if (publishedAppearance_ == appearance) return;
    const bool first = !publishedAppearance_;
    publishedAppearance_ = appearance;
    if (!outputs_.suite) return;
    (void)outputs_.suite->setString(WidgetStatus::appearanceKey, appearance);
    if (!first && outputs_.reloadAllTimelines) outputs_.reloadAllTimelines();
}

void WidgetPublisher::publish(bool armed, const Unlocks& unlocks, const std::optional<platform::UUID>& pendingConfirm,
                              bool video) {
    if (publishedVideo_ != video) {
        if (outputs_.suite) {
            (void)outputs_.suite->setBool(WidgetStatus::videoKey, video);
            if (publishedVideo_ && outputs_.reloadAllTimelines) outputs_.reloadAllTimelines();
        }
        publishedVideo_ = video;
    }
    if (armed && wasArmed_ == false)
        since_ = outputs_.now ? outputs_.now() : platform::Date::now();
    else if (!armed)
        since_.reset();
    wasArmed_ = armed;
    if (!pendingConfirm)
        counted_.reset();
    else if (!counted_ || counted_->ids != unlocks.ids || counted_->pending != *pendingConfirm)
        counted_ = Counted{unlocks.ids, *pendingConfirm,
                           static_cast<int>(std::count(unlocks.ids->begin(), unlocks.ids->end(), *pendingConfirm))};
    auto status = makeStatus(armed, since_, unlocks, pendingConfirm,
                             counted_ ? std::optional<int>(counted_->times) : std::nullopt);
    if (published_ == status) return;
    (void)status.save(outputs_.suite);  // Defaults logs a failed write; without a suite there is none to make
    published_ = status;
    if (outputs_.reloadAllTimelines) outputs_.reloadAllTimelines();
}

WidgetStatus WidgetPublisher::makeStatus(bool armed, std::optional<platform::Date> since, const Unlocks& unlocks,
                                         const std::optional<platform::UUID>& pendingConfirm,
                                         std::optional<int> waiting) {
    WidgetStatus status;
    status.isOn = armed;
    status.since = armed ? since : std::nullopt;
    // Every listed unlock but the one waiting for a confirmation, each listed id counted as often as it is listed.
    const auto& ids = *unlocks.ids;
    if (!pendingConfirm)
        waiting = 0;
    else if (!waiting)
        waiting = static_cast<int>(std::count(ids.begin(), ids.end(), *pendingConfirm));
    status.othersCount = static_cast<int>(ids.size()) - *waiting;
    for (const auto& [date, id] : unlocks.newest) {
        if (status.recent.size() == recentShown) break;
        if (pendingConfirm && id == *pendingConfirm) continue;
        status.recent.push_back(date);
    }
    return status;
}

WidgetStatus WidgetPublisher::makeStatus(bool armed, std::optional<platform::Date> since,
                                         const std::vector<UnlockEvent>& events,
                                         const std::optional<UnlockEvent>& pendingConfirm) {
    return makeStatus(armed, since, Unlocks(events),
                      pendingConfirm ? std::optional<platform::UUID>(pendingConfirm->id) : std::nullopt);
}

}  // namespace vestagon
