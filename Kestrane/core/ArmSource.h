#pragma once
// What turned the guard on: the owner, the weekly schedule (for one occurrence), a remote request, or the
// owner's phone being away.
#include <cstddef>
#include <optional>
#include <string>

#include "Kestrane/extras/Occurrence.h"
#include "platform/foundation/Json.h"

namespace vestagon {

class ArmSource {
public:
    enum class Case { owner, schedule, remote, phoneAway };

    static ArmSource owner() { return ArmSource(Case::owner, std::nullopt); }
    static ArmSource schedule(Occurrence occurrence) { return ArmSource(Case::schedule, std::move(occurrence)); }
    static ArmSource remote() { return ArmSource(Case::remote, std::nullopt); }
    static ArmSource phoneAway() { return ArmSource(Case::phoneAway, std::nullopt); }

    Case kind() const { return case_; }
    /// The schedule's occurrence; set for `schedule` only.
    const std::optional<Occurrence>& occurrence() const { return occurrence_; }

    /// {"by": "owner" | "schedule" | "remote" | "iphone-away"}, with "occurrence" for the schedule.
    platform::Json toJson() const;
    /// None when "by" is missing, not a text or none of the four (then `why` says so), or when the
    /// schedule's occurrence is missing or unreadable.
    static std::optional<ArmSource> fromJson(const platform::Json& value, std::string* why = nullptr);

    bool operator==(const ArmSource&) const = default;

private:
    ArmSource(Case c, std::optional<Occurrence> occurrence) : case_(c), occurrence_(std::move(occurrence)) {}

    Case case_;
    std::optional<Occurrence> occurrence_;
};

}  // namespace vestagon

template <>
struct std::hash<vestagon::ArmSource> {
    std::size_t operator()(const vestagon::ArmSource& source) const noexcept;
};
