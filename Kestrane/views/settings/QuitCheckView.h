#pragma once
// The owner proof in front of quitting while the guard is on, in two forms: the quit check (a refused quit)
// and the update check (an update the owner installs). A passed proof makes the store set `quitApproved`,
// which lets the quit that follows through; each showing forgets an earlier quit proof. Main actor.
#include <functional>
#include <memory>
#include <string>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/upkeep/UpdateState.h"
#include "Kestrane/views/owner/OwnerProofView.h"
#include "platform/ui/View.h"

namespace vestagon {

struct QuitCheckView {
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<UpdateState> updates;
    /// False: the quit check; true: the update check.
    bool forUpdate = false;
    /// Runs once the proof has passed.
    std::function<void()> quit;
    std::function<void()> cancel;

    /// "To quit, prove it's you: " and the ways to prove it, and the update sentence when one waits for the lock.
    static std::string quitSentence(bool hasSecretAnswer, bool biometry, const std::string& biometryName,
                                    bool installsAtLock);
    OwnerProofView proofView() const;
    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
