#pragma once
// The records of the Unlocks pane's two columns: the unlocks in day groups on the left, the selected
// unlock's detail on the right.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/views/advanced/DeviceNotice.h"
#include "Kestrane/views/advanced/UnlockEntry.h"
#include "Kestrane/views/extras/UnlockLogLayout.h"

#include "Kestrane/design/GroupItem.h"
#include "Kestrane/views/advanced/EventDetailLayout.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/View.h"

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
        /// With event.photoComing: reads the photo (empty while on its way) and announces its arrival; the
        /// detail then shows it as a live picture, under its badge from the start. None: a placeholder.
        std::function<platform::ui::Bitmap()> comingPhoto = nullptr;
        platform::ObservableObject* photoArrivals = nullptr;
    };

    struct State {
        /// Every unlock the list can show; whether the list is empty is decided on this alone.
        std::vector<UnlockEntry> entries = {};
        std::vector<Group> groups = {};
        std::optional<platform::UUID> selectedID = std::nullopt;
        /// None shows the placeholder.
        std::optional<Detail> detail = std::nullopt;
        std::vector<DeviceNotice> notices = {};
        /// None leaves the log section out.
        std::optional<UnlockLogLayout::State> log = std::nullopt;
        platform::Date now = {};
        /// Each column scrolls on its own; otherwise both take their natural height.
        bool scrolls = true;
    };

    struct Actions {
        std::function<void(const platform::UUID&)> select = nullptr;
        std::function<void()> wasMe = nullptr;
        std::function<void()> openVault = nullptr;
        std::function<void()> deleteAll = nullptr;
        std::function<void()> clearNotices = nullptr;
        UnlockLogLayout::Actions log = {};
    };

    State state;
    Actions actions;
    /// The player of the selected unlock's clip.
    platform::ui::View clip = platform::ui::EmptyView();

    static constexpr const char* emptyTitle = "No unlocks by anyone else";
    static constexpr const char* emptyText = "Unlocks nobody confirms while Vestagon is on appear here.";
    static constexpr const char* placeholder = "Select an unlock to see its photo.";
    static constexpr const char* noticesFoot =
        "What your other devices reported. Any photos or videos they took are in your email alerts and your web "
        "vault, if those are on.";
    static constexpr const char* logFoot =
        "The unlocks Vestagon saw while it was on, in the last 30 days, and how each ended. Kept on this computer "
        "only.";

    /// `playing` (the clip's popover is open) is the layout's own state.
    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

/// The fact rows of a detail, in their fixed order, each present only under its own condition.
std::vector<GroupItem> detailFacts(const UnlocksPaneLayout::Detail& detail);

}  // namespace vestagon
