#pragma once
// One line of the local unlock log.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

struct UnlockLogEntry {
    enum class Outcome { confirmed, unconfirmed, wrongPIN };

    platform::UUID id;  // the unlock's id; one entry per id
    platform::Date at;  // when the unlock happened
    Outcome outcome = Outcome::unconfirmed;
    std::int64_t wrongTries = 0;

    bool operator==(const UnlockLogEntry&) const = default;
};

/// "confirmed", "unconfirmed", "wrong-pin".
inline std::string_view text(UnlockLogEntry::Outcome outcome) {
    switch (outcome) {
        case UnlockLogEntry::Outcome::confirmed: return "confirmed";
        case UnlockLogEntry::Outcome::unconfirmed: return "unconfirmed";
        case UnlockLogEntry::Outcome::wrongPIN: return "wrong-pin";
    }
    return "";
}

inline std::optional<UnlockLogEntry::Outcome> unlockLogOutcomeFrom(std::string_view value) {
    for (auto o :
         {UnlockLogEntry::Outcome::confirmed, UnlockLogEntry::Outcome::unconfirmed, UnlockLogEntry::Outcome::wrongPIN})
        if (text(o) == value) return o;
    return std::nullopt;
}

}  // namespace vestagon
