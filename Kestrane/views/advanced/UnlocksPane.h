#pragma once
// The Unlocks pane: UnlocksPaneLayout bound to the store, the log and the other devices' notices. Nothing of
// it shows before the owner proves it is them: until then, and again whenever the store locks the history,
// the pane shows the owner-proof screen. After such a relock the proof waits for the owner to start Touch ID.
//
// Its view state: the passed proof, whether it was locked again, the owner's selection, the clip player of
// the selected unlock, the unlock whose That-was-me confirmation is open, and the delete-all confirmation.
// The root's focus (an unlock the dashboard asked to show) wins over the selection until the owner selects.
//
// Everything comes through Sources, filled by the program from the shared objects, so that tests build it
// over plain values. Main actor only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/account/OtherDeviceNotice.h"
#include "Kestrane/core/UnlockEvent.h"
#include "Kestrane/views/advanced/DashboardWording.h"
#include "Kestrane/views/advanced/UnlockRecords.h"
#include "Kestrane/views/owner/OwnerProofView.h"
#include "platform/foundation/UUID.h"
#include "platform/media/ClipPlayer.h"
#include "platform/runtime/Published.h"
#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;
class UnlockLog;

/// Any kept unlock has a clip of its own or of an opening.
bool anyClip(const std::vector<UnlockEvent>& events);
/// The proof screen's explanation: what seeing the history takes, given how the owner can prove it.
std::string historyProofDetail(const std::vector<UnlockEvent>& events, const std::string& proofMethods);
/// "Delete every photo and video?" when any unlock has a clip, else "Delete every photo?".
std::string deleteAllTitle(const std::vector<UnlockEvent>& events);
/// `content` with "Delete all" asked once more while `asked` holds; a relock closes it, and a press that still
/// arrives after one does nothing.
platform::ui::View withDeleteAllCheck(const platform::ui::View& content, const std::vector<UnlockEvent>& events,
                                      const platform::ui::Binding<bool>& asked,
                                      const std::weak_ptr<KestraneStore>& store);
/// The owner proof before the history shows: for the history purpose, Touch ID starting by itself unless the
/// view was `relocked`.
OwnerProofView historyProof(std::shared_ptr<KestraneStore> store, bool relocked, std::function<void()> proved,
                            std::function<void()> cancel);
/// What a history view does on appearing: open at once when the store's history is unlocked, otherwise have
/// the store forget any kept proof, so that a fresh one is asked for.
void openOrForgetProof(const std::weak_ptr<KestraneStore>& store, const platform::ui::Binding<bool>& unlocked);
/// The clip an unlock's detail plays: its newest opening clip, else its own video; none without either.
std::optional<std::string> clipFile(const UnlockEvent& event);
/// The unlock shown in the detail: the one `wanted` names (the focus, else the selection), else the first
/// kept unlock; none when none is kept.
std::optional<UnlockEvent> selectedUnlock(const std::vector<UnlockEvent>& events,
                                          const std::optional<platform::UUID>& focus,
                                          const std::optional<platform::UUID>& selected);

struct UnlocksPane {
    struct Sources {
        /// Any change these announce re-renders the pane (the store, push sync, features, account, log).
        std::vector<platform::ObservableObject*> observed = {};
        std::shared_ptr<KestraneStore> store = nullptr;
        /// The local unlock log; none leaves the log section out.
        std::shared_ptr<UnlockLog> log = nullptr;
        /// Reads a photo of the photos folder by its name, at the size of a list cell and of the detail.
        PhotoReader cellPhoto = nullptr;
        PhotoReader detailPhoto = nullptr;
        /// Announces photos cellPhoto and detailPhoto give later; the cells and the detail take them without the
        /// pane being rendered again.
        platform::ObservableObject* photoArrivals = nullptr;
        /// The other devices' notices that can be shown now.
        std::function<std::vector<OtherDeviceNotice>()> notices = nullptr;
        /// The account's address; none while signed out.
        std::function<std::optional<std::string>()> email = nullptr;
        std::function<std::vector<TripwireSpot>()> tripwires = nullptr;
        /// Empties the other devices' notices and their stored key.
        std::function<void()> clearNotices = nullptr;
        /// Opens the web vault's page in the browser.
        std::function<void()> openVault = nullptr;
        /// Closes the guarded window if it is open.
        std::function<void()> closeGuardedWindow = nullptr;
        /// The time the pane is worded against; the runtime's clock when none.
        std::function<platform::Date()> now = nullptr;
    };

    Sources sources;
    platform::ui::Binding<std::optional<platform::UUID>> focus;
    /// Goes back to the dashboard (the proof screen's Cancel).
    std::function<void()> leave;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
