#include "Kestrane/core/SavedState.h"

#include <cmath>

#include "Kestrane/core/RecordJson.h"

namespace vestagon {

using platform::Json;
using platform::JsonState;
using namespace records;

Json SavedState::toJson() const {
    platform::JsonWriter out;
    if (armedAt) out.add("armedAt", dateJson(*armedAt));
    Json list = Json::array();
    for (const auto& event : events) list.push_back(event.toJson());
    out.add("events", std::move(list));
    if (cameraOff) out.add("cameraOff", cameraOff->toJson());
    if (armedBy) out.add("armedBy", armedBy->toJson());
    out.add("armedAtMonotonicNs", armedAtMonotonicNs);
    if (armedAtBoot && std::isfinite(*armedAtBoot)) out.add("armedAtBoot", *armedAtBoot);
    if (updateInstall) out.add("updateInstall", updateInstall->toJson());
    return std::move(out).json();
}

std::optional<SavedState> SavedState::fromJson(const Json& value, SavedStateReading* reading) {
    if (!value.is_object()) return std::nullopt;
    SavedStateReading ignored;
    SavedStateReading& report = reading ? *reading : ignored;

    // Reads one optional top-level field; a value present but unreadable is named and dropped.
    auto field = [&](std::string_view key, auto read) {
        using T = typename std::decay_t<decltype(read(std::declval<const Json&>()))>::value_type;
        const Json* member = platform::findMember(value, key);
        if (!member || member->is_null()) return std::optional<T>{};
        auto result = read(*member);
        if (!result) report.unreadableFields.emplace_back(key);
        return result;
    };

    SavedState state;
    state.armedAt = field("armedAt", dateFrom);

    const Json* events = platform::findMember(value, "events");
    if (!events || !events->is_array()) {
        report.unreadableFields.emplace_back("events");
    } else {
        state.events.reserve(events->size());
        for (const Json& element : *events) {
            // A record that cannot be read is stepped over; its neighbours stay.
            auto event = element.is_null() ? std::nullopt : UnlockEvent::fromJson(element);
            if (event)
                state.events.push_back(std::move(*event));
            else
                ++report.skippedEvents;
        }
    }

    state.cameraOff = field("cameraOff", CameraOffAlert::fromJson);
    state.armedBy = field("armedBy", [](const Json& v) { return ArmSource::fromJson(v); });
    state.armedAtMonotonicNs = field("armedAtMonotonicNs", [](const Json& v) { return platform::readUInt64(v).value; });
    state.armedAtBoot = field("armedAtBoot", [](const Json& v) { return platform::readDouble(v).value; });
    state.updateInstall = field("updateInstall", UpdateInstall::fromJson);
    return state;
}

std::string SavedState::encoded() const { return platform::dump(toJson()); }

std::optional<SavedState> SavedState::decode(std::string_view bytes, SavedStateReading* reading) {
    auto json = platform::parseJson(bytes);
    if (!json) return std::nullopt;
    return fromJson(*json, reading);
}

}  // namespace vestagon
