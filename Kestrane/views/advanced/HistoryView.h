#pragma once
// The simple view's "Unlocks" window: the kept unlocks and the other devices' notices behind the owner
// proof, "Delete all", and one unlock at a time in a detail sheet (EventDetailView).
//
// Three states: Locked (the proof, Touch ID starting by itself), Open (the list) and Relocked (the proof
// again after the store locked the history; Touch ID waits for the owner). The relock closes the sheet and
// the delete-all confirmation. Leaving the screen locks the history. A new window starts Locked, or Open when
// the history is unlocked at that moment. Main actor only.
#include <functional>
#include <memory>
#include <vector>

#include "Kestrane/account/OtherDeviceNotice.h"
#include "Kestrane/views/advanced/UnlockRecords.h"
#include "platform/runtime/Published.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;

struct HistoryView {
    struct Sources {
        /// Any change these announce re-renders the window (the store, push sync, features).
        std::vector<platform::ObservableObject*> observed = {};
        std::shared_ptr<KestraneStore> store = nullptr;
        /// Reads a photo of the photos folder by its name, at the size of a tile and of the detail.
        PhotoReader tilePhoto = nullptr;
        PhotoReader detailPhoto = nullptr;
        /// Announces photos tilePhoto gives later; the tiles take them without the window being rendered again.
        platform::ObservableObject* tileArrivals = nullptr;
        /// The other devices' notices that can be shown now.
        std::function<std::vector<OtherDeviceNotice>()> notices = nullptr;
        /// Empties the other devices' notices and their stored key.
        std::function<void()> clearNotices = nullptr;
        /// Opens the web vault's page in the browser.
        std::function<void()> openVault = nullptr;
        /// Closes this window (the window manager's history window), which locks the history.
        std::function<void()> closeHistory = nullptr;
        /// Closes the guarded window if it is open.
        std::function<void()> closeGuardedWindow = nullptr;
    };

    Sources sources;

    static constexpr double width = 640;
    static constexpr double height = 560;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
