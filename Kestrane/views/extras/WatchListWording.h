#pragma once
// Words for the rows of the watch list.
#include <cstddef>
#include <optional>
#include <string>

#include "Kestrane/extras/WatchTarget.h"

namespace vestagon {

/// The detail line of a list row: "File in <place>", "Folder. ...", "Tripwire in <place>", "App".
std::string rowDetail(WatchTarget::Kind kind, const std::optional<std::string>& place);
/// The detail line of a tripwire whose feature is off.
std::string pausedTripwireDetail(const std::optional<std::string>& place);
/// The note on saved items that aren't watched at the moment.
std::string notWatchedNote(std::size_t count);

}  // namespace vestagon
