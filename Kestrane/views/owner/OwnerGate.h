#pragma once
// The modifier every view with protected actions applies to its content, bound to its `ownerFor`. While
// `pending` holds an action it shows the owner-proof sheet ("Is it you?") for the store's `action` proof.
// A completed proof closes the sheet and runs the action once the sheet is gone; "Cancel" forgets the
// proof and runs nothing.
#include <optional>

#include "Kestrane/views/owner/OwnerAction.h"
#include "platform/ui/View.h"

namespace vestagon {

struct OwnerGate {
    platform::ui::Binding<std::optional<OwnerAction>> pending;

    platform::ui::View body(platform::ui::View content) const;
};

}  // namespace vestagon
