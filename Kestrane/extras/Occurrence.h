#pragma once
// One occurrence of a weekly turn-on time of the schedule: the time's identifier, when this occurrence
// begins and ends, and its identity "<time id>/<yyyy-mm-dd>".
#include <cstddef>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

struct Occurrence {
    platform::UUID windowID;
    platform::Date start;
    platform::Date end;
    std::string key;

    /// {"windowID", "start", "end", "key"}, all always written.
    platform::Json toJson() const;
    /// All four keys are required; none when any is missing or unreadable.
    static std::optional<Occurrence> fromJson(const platform::Json& value);

    bool operator==(const Occurrence&) const = default;
};

}  // namespace vestagon

template <>
struct std::hash<vestagon::Occurrence> {
    std::size_t operator()(const vestagon::Occurrence& occurrence) const noexcept;
};
