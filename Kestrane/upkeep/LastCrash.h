#pragma once
// The saved summary of the newest crash, under the standard defaults key "lastCrash": a data value holding
// {"date": seconds since 2001 as a JSON number, "summary": text}. Only the problem report reads it, and
// only when the owner chooses to include it. It counts as recent for 30 days.
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Defaults.h"

namespace vestagon {

struct LastCrash {
    static constexpr const char* key = "lastCrash";
    static constexpr double recentFor = 2'592'000.0;

    platform::Date date;
    std::string summary;

    bool operator==(const LastCrash&) const = default;

    /// Stores this crash unless the stored one is as new or newer.
    void save(platform::Defaults& defaults) const;
    /// The stored crash; none when there is none or it does not decode (it is then left in place).
    static std::optional<LastCrash> load(const platform::Defaults& defaults);
    /// The stored crash when at most 30 days old (a date after `now` counts as recent); an older one is removed.
    static std::optional<LastCrash> recent(platform::Date now, platform::Defaults& defaults);
};

}  // namespace vestagon
