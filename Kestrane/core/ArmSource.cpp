#include "Kestrane/core/ArmSource.h"

#include "Kestrane/core/RecordJson.h"

namespace vestagon {

using platform::Json;

namespace {
constexpr records::EnumTexts<ArmSource::Case, 4> kCases{{{{ArmSource::Case::owner, "owner"},
                                                          {ArmSource::Case::schedule, "schedule"},
                                                          {ArmSource::Case::remote, "remote"},
                                                          {ArmSource::Case::phoneAway, "iphone-away"}}}};
}

Json ArmSource::toJson() const {
    platform::JsonWriter out;
    out.add("by", kCases.text(case_));
    if (case_ == Case::schedule && occurrence_) out.add("occurrence", occurrence_->toJson());
    return std::move(out).json();
}

std::optional<ArmSource> ArmSource::fromJson(const Json& value, std::string* why) {
    auto by = platform::readString(value, "by");
    if (!by) {
        if (why) *why = "\"by\" is missing or not a text";
        return std::nullopt;
    }
    auto c = kCases.value(*by);
    if (!c) {
        if (why) *why = "Unknown arm source " + *by;
        return std::nullopt;
    }
    if (*c != Case::schedule) return ArmSource(*c, std::nullopt);
    const Json* occurrence = platform::findMember(value, "occurrence");
    auto read = occurrence ? Occurrence::fromJson(*occurrence) : std::nullopt;
    if (!read) {
        if (why) *why = "the schedule's occurrence is missing or unreadable";
        return std::nullopt;
    }
    return schedule(std::move(*read));
}

}  // namespace vestagon

std::size_t std::hash<vestagon::ArmSource>::operator()(const vestagon::ArmSource& source) const noexcept {
    std::size_t seed = static_cast<std::size_t>(source.kind());
    if (source.occurrence()) vestagon::records::mixHash(seed, std::hash<vestagon::Occurrence>{}(*source.occurrence()));
    return seed;
}
