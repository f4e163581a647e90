#pragma once
// The history window's detail sheet: one kept unlock drawn by EventDetailLayout, with its clip in the
// platform's video view and "That was me" behind a "Was this you?" confirmation.
//
// It follows the store's copy of the unlock (the opening lines, the place, the vault line, the clip and the
// height), so that vault progress and a clip that finishes late show while it is open; the photo, the problem
// and the date stay those of the copy it was opened with. When the unlock leaves the store, everything falls
// back to that copy. Main actor only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kestrane/core/UnlockEvent.h"
#include "Kestrane/views/advanced/EventDetailLayout.h"
#include "Kestrane/views/advanced/UnlockRecords.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;

/// The unlock's clips: its opening clips and its own video.
int clipCount(const UnlockEvent& event);
/// One line on the web-vault copy; none while nothing is saved or queued.
std::optional<std::string> vaultLine(UnlockEvent::VaultState state);
/// The layout's record for the unlock as it was opened (`opened`) and as the store holds it now (`current`).
EventDetailLayout::State eventDetailState(const UnlockEvent& opened, const UnlockEvent& current,
                                          const PhotoReader& photo, bool hasPlayer);

struct EventDetailView {
    std::shared_ptr<KestraneStore> store;
    /// The unlock as it was when it was selected.
    UnlockEvent event;
    /// Dismisses the sheet.
    std::function<void()> close;
    /// Reads a photo of the photos folder by its name.
    PhotoReader photo = nullptr;
    /// Closes the guarded window if it is open.
    std::function<void()> closeGuardedWindow = nullptr;

    static constexpr double width = 460;
    static constexpr double heightWithClip = 720;
    static constexpr double heightWithoutClip = 560;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
