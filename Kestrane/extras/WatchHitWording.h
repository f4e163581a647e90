#pragma once
// Words for an opening of something watched and for the rows of the watch list, and the trigger kinds of
// the power and lid alarm.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "Kestrane/extras/WatchTarget.h"

namespace vestagon {

/// "Someone opened <name> on your Mac." for an application, "Someone opened '<name>' on your Mac." else.
std::string watchHitWording(std::string_view kind, std::string_view name);

/// The detail line of a list row: "File in <place>", "Folder. ...", "Tripwire in <place>", "App".
std::string rowDetail(WatchTarget::Kind kind, const std::optional<std::string>& place);
/// The detail line of a tripwire whose feature is off.
std::string pausedTripwireDetail(const std::optional<std::string>& place);
/// The note on saved items that aren't watched at the moment.
std::string notWatchedNote(std::size_t count);

/// "power-unplugged", "lid-closed".
inline const std::unordered_set<std::string>& alarmTriggerKinds() {
    static const std::unordered_set<std::string> kinds{"power-unplugged", "lid-closed"};
    return kinds;
}

}  // namespace vestagon
