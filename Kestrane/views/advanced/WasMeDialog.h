#pragma once
// "Was this you?": the confirmation a pane asks before an unlock listed in it is declared the owner's.
// Applied as a modifier with a binding to the pane's own optional unlock; the dialog is up while that holds
// one and clears it however it closes. Confirming resolves the unlock through the store, which deletes its
// photos and clips; when it was the unlock in hand, the guarded "Is it you?" window is closed too. The owner
// proof before it is the pane's; the dialog asks for none.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kestrane/core/UnlockEvent.h"
#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;

struct WasMeDialog {
    std::shared_ptr<KestraneStore> store;
    platform::ui::Binding<std::optional<UnlockEvent>> event;
    /// Closes the guarded window if it is open (the window manager's confirm window).
    std::function<void()> closeGuardedWindow = nullptr;

    platform::ui::View body(const platform::ui::View& content) const;
};

/// "Yes, delete these photos", "... and the video" or "... and videos", by the unlock's clips.
std::string wasMeButtonTitle(const UnlockEvent& event);
/// Whether the web vault is named, by the unlock's vault state.
std::string wasMeMessage(const UnlockEvent& event);

}  // namespace vestagon
