#pragma once
// The unlock log as a pure layout: the header (left out in the advanced window's pane), the card of logged
// unlocks with a red dot on every one not confirmed, the "Include your own unlocks" switch and "Clear the
// log" while there is something to clear. Also the words of a row: when, and how the unlock ended.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/extras/UnlockLogEntry.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/View.h"

namespace vestagon {

struct UnlockLogLayout {
    struct Row {
        platform::UUID id;
        /// "today at 9:41 AM", "yesterday at ...", or the short date and time.
        std::string when;
        std::string outcome;
        /// Not confirmed by the owner: shown with a red dot.
        bool flagged = false;

        bool operator==(const Row&) const = default;
    };
    struct State {
        std::vector<Row> rows;
        bool includeOwn = false;
        /// Shown in the advanced window's pane: no headline, no explanation.
        bool inPane = false;
    };
    struct Actions {
        std::function<void(bool)> setIncludeOwn;
        std::function<void()> clear;
    };

    State state;
    Actions actions;

    static constexpr const char* emptyText = "No unlocks in the last 30 days.";
    static constexpr const char* includeOwnTitle = "Include your own unlocks";

    platform::ui::View body() const;
};

/// "Confirmed by you" (with ", after N wrong tries" when there were some), "Wrong PIN, not confirmed" or
/// "Not confirmed", for an outcome's stored word ("confirmed", "wrong-pin", "unconfirmed", anything else).
std::string unlockOutcomeWords(std::string_view outcome, std::int64_t wrongTries);
/// The rows of `entries`, in their order, worded relative to `now`.
std::vector<UnlockLogLayout::Row> unlockLogRows(const std::vector<UnlockLogEntry>& entries, platform::Date now);

}  // namespace vestagon
