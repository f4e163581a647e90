#pragma once
// The sheet in which the Settings window asks for the owner proof to turn the guard off (Touch ID, or the
// PIN and then the answer; never the login password). The sheet does not turn the guard off itself: the
// store does when the `turnOff` proof completes. Each showing forgets an earlier, unfinished turn-off proof,
// so the proof always starts at its first step. Main actor.
#include <functional>
#include <memory>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/views/owner/OwnerProofView.h"
#include "platform/ui/View.h"

namespace vestagon {

struct TurnOffSheet {
    std::shared_ptr<KestraneStore> store;
    /// Closes the sheet: after the proof, and on cancel.
    std::function<void()> done;

    /// The proof view's arguments, worded for the proof methods the store offers now.
    OwnerProofView proofView() const;
    platform::ui::View body() const;
};

/// An owner proof as a sheet or small window of its own: 420 wide on the ground, in the owner's appearance;
/// each showing forgets an earlier proof of its purpose, so the proof starts at its first step.
platform::ui::View proofPage(OwnerProofView proof);

/// What serves the store's turn-off request in the window that answers it (`servesHere`; the other window
/// leaves the request alone): it takes the request and, while the guard is on, shows the turn-off sheet.
std::function<void()> servingTurnOff(std::shared_ptr<KestraneStore> store, bool servesHere,
                                     platform::ui::Binding<bool> sheetShown);

}  // namespace vestagon
