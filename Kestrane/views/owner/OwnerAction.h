#pragma once
// A change that weakens the protection runs only after the owner proof while the guard is on. Views keep
// the pending request in a view-local optional OwnerAction named `ownerFor`, apply OwnerGate with a binding
// to it, and start requests through runAsOwner (proof only while the guard is on) or askOwnerThenRun
// (always). Touch ID is tried first; when it alone doesn't settle the matter the gate's sheet asks for the
// PIN (and the answer). Every request shares the store's `action` proof and starts it afresh.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/UUID.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Binding.h"

namespace vestagon {

struct OwnerAction {
    /// New for every request; the gate's sheet is known by it.
    platform::UUID id = platform::UUID::random();
    /// The text of the Touch ID prompt.
    std::string reason;
    /// The line under the PIN step's title.
    std::string subtitle;
    /// The protected action; main actor.
    std::function<void()> run;

    /// Asks for the proof for this very action: forgets the `action` proof, tries Touch ID, and runs the
    /// action at once when that proves the owner; otherwise hands the action to the gate through `pending`.
    platform::Async<void> perform(platform::ui::Binding<std::optional<OwnerAction>> pending) const;

    bool operator==(const OwnerAction& other) const { return id == other.id; }
};

/// While the guard is off runs `action` before returning; while it is on starts the proof in a task and
/// returns at once.
void runAsOwner(std::string reason, std::string subtitle, platform::ui::Binding<std::optional<OwnerAction>> pending,
                std::function<void()> action);
/// Asks for the proof whether the guard is on or not, for a new OwnerAction.
platform::Async<void> askOwnerThenRun(std::string reason, std::string subtitle,
                                      platform::ui::Binding<std::optional<OwnerAction>> pending,
                                      std::function<void()> action);

}  // namespace vestagon
