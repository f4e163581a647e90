#pragma once
// The records of the Unlocks pane's two columns: the unlocks in day groups on the left, the selected
// unlock's detail on the right.
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/advanced/EventDetailLayout.h"
#include "Kestrane/design/GroupItem.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

struct UnlocksPaneLayout {
    /// One titled run of the list. Its identity is the start of its day, so that two runs whose titles read
    /// the same (equal weekday, day and month in different years) stay apart.
    struct Group {
        std::string title;
        std::vector<platform::UUID> ids;
        platform::Date day = {};

        platform::Date id() const { return day; }
        bool operator==(const Group&) const = default;
    };

    /// The selected unlock's detail.
    struct Detail {
        EventDetailLayout::State event = {};
        /// Absent: the layout shows `event.opened`, else "Someone unlocked your Mac.".
        std::optional<std::string> headline = std::nullopt;
        /// "Then opened" rather than "Opened": the item was opened after the unlock.
        bool thenOpened = false;
        std::optional<std::string> openedName = std::nullopt;
        bool clipHasSound = false;
        std::optional<std::string> emailLine = std::nullopt;
        std::optional<std::string> vaultState = std::nullopt;
        std::optional<std::string> wrongTries = std::nullopt;
        bool canOpenVault = false;
        bool hasPhoto = false;
    };
};

/// The fact rows of a detail, in their fixed order, each present only under its own condition.
std::vector<GroupItem> detailFacts(const UnlocksPaneLayout::Detail& detail);

}  // namespace vestagon
