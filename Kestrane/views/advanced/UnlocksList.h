#pragma once
// The grid of unlock tiles, then the block of other-device notices with "Clear" and the web-vault link.
// Pure: it draws its records and calls its callbacks, once per click. The history window shows it inside a
// scroll view. Also the history window's heading (UnlocksHeader) and its empty state (UnlocksEmpty).
#include <functional>
#include <vector>

#include "Kestrane/views/advanced/DeviceNotice.h"
#include "Kestrane/views/advanced/UnlockEntry.h"
#include "platform/ui/View.h"

namespace vestagon {

struct UnlocksList {
    UnlockEntries entries;
    std::vector<DeviceNotice> notices;
    std::function<void(const platform::UUID&)> select;
    std::function<void()> clearNotices;
    std::function<void()> openVault;
    std::vector<platform::ui::GridItem> columns;

    static constexpr const char* emptyText = "No unlocks by anyone else on this computer.";
    static constexpr const char* noticesText =
        "What your other devices reported. Any photos or videos they took are in your email alerts and your web "
        "vault, if those are on.";
    static constexpr const char* vaultLink = "See photos and videos in your web vault";

    platform::ui::View body() const;
};

/// "Unlocks" with "Delete all" at the trailing side when it can be used.
struct UnlocksHeader {
    bool canDeleteAll = false;
    std::function<void()> deleteAll;

    platform::ui::View body() const;
};

/// "No unlocks by anyone else", under a still dot.
struct UnlocksEmpty {
    platform::ui::View body() const;
};

/// One tile of the grid: the photo area (190 high), the date and the lines of the entry; one button.
platform::ui::View unlockTile(const UnlockEntry& entry, const std::function<void(const platform::UUID&)>& select);

}  // namespace vestagon
