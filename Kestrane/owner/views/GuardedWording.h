#pragma once
// The lines about what set an unlock off and what else was opened, shared by the guarded window and the
// advanced window's history and unlocks views. Each depends only on its arguments.
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/core/UnlockEvent.h"

namespace vestagon {

/// The headline of a trigger: "Your Mac's lid was closed.", "Someone opened 'Taxes' on your Mac.", ...; none
/// for no kind or a kind that isn't listed (kinds compare exactly).
std::optional<std::string> triggerHeadline(const std::optional<std::string>& kind, const std::optional<std::string>& name);
/// One opening in a list: its trimmed name (quoted unless it is an app), or the words for its kind.
std::string openingWords(const UnlockEvent::Trigger& opening);
/// "Also opened A", "Also opened A and B", "Also opened A, B and C", "Also opened A, B and 2 more"; none
/// for no openings.
std::optional<std::string> alsoOpenedLine(const std::vector<UnlockEvent::Trigger>& openings);

}  // namespace vestagon
