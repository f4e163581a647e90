#include "Kestrane/app/WidgetPublisher.h"

#include <algorithm>
#include <tuple>

namespace vestagon {

WidgetPublisher::WidgetPublisher(Outputs outputs) : outputs_(std::move(outputs)) {}

void WidgetPublisher::start(const Inputs& inputs) {
    if (subscription_) return;
    auto saved = WidgetStatus::load(outputs_.suite);
    since_ = saved.isOn ? saved.since : std::nullopt;
    using Values = std::tuple<bool, std::vector<UnlockEvent>, std::optional<UnlockEvent>, bool>;
    auto combined = platform::combineLatest(platform::combineLatest(inputs.armed, inputs.events, inputs.pendingConfirm),
                                            inputs.video)
                        .map([](const auto& v) {
                            const auto& [a, e, p] = std::get<0>(v);
                            return Values(a, e, p, std::get<1>(v));
                        });
    subscription_ = combined.debounce(debounce).sink([weak = weak_from_this()](const Values& v) {
        if (auto self = weak.lock()) self->publish(std::get<0>(v), std::get<1>(v), std::get<2>(v), std::get<3>(v));
    });
}

void WidgetPublisher::publish(bool armed, const std::vector<UnlockEvent>& events,
                              const std::optional<UnlockEvent>& pendingConfirm, bool video) {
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
    auto status = makeStatus(armed, since_, events, pendingConfirm);
    if (published_ == status) return;
    (void)status.save(outputs_.suite);  // Defaults logs a failed write; without a suite there is none to make
    published_ = status;
    if (outputs_.reloadAllTimelines) outputs_.reloadAllTimelines();
}

WidgetStatus WidgetPublisher::makeStatus(bool armed, std::optional<platform::Date> since,
                                         const std::vector<UnlockEvent>& events,
                                         const std::optional<UnlockEvent>& pendingConfirm) {
    WidgetStatus status;
    status.isOn = armed;
    status.since = armed ? since : std::nullopt;
    for (const auto& event : events) {
        if (pendingConfirm && event.id == pendingConfirm->id) continue;
        ++status.othersCount;
        status.recent.push_back(event.date);
    }
    std::stable_sort(status.recent.begin(), status.recent.end(), std::greater<>());
    if (status.recent.size() > 8) status.recent.resize(8);
    return status;
}

}  // namespace vestagon
