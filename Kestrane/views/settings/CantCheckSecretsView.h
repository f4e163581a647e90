#pragma once
// The Settings window's whole content while the PIN can't be read before onboarding was finished: a second
// read ("Try again", where the keychain's own unlock prompt may appear) and, when the keychain refused the
// PIN in a way a new item mends and Touch ID is set up, a new PIN after a Touch ID proof. The store does
// the reading and keeps what it found; this view keeps only whether its confirmation shows and whether
// the Touch ID proof runs. Main actor.
#include <memory>

#include "Kestrane/core/KestraneStore.h"
#include "platform/ui/View.h"

namespace vestagon {

struct CantCheckSecretsView {
    std::shared_ptr<KestraneStore> store;

    static constexpr const char* newPINReason = "Choose a new Vestagon PIN";

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
