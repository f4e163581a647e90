#include "Kestrane/views/extras/WatchListWording.h"

namespace vestagon {

std::string rowDetail(WatchTarget::Kind kind, const std::optional<std::string>& place) {
    const auto& words = names(kind);
    std::string detail(words.row);
    if (words.rowNamesPlace && place) detail += " in " + *place;
    return detail;
}

std::string pausedTripwireDetail(const std::optional<std::string>& place) {
    return rowDetail(WatchKind::tripwire, place) +
           ", paused. Opening it isn't noticed for now. Remove deletes the decoy.";
}

std::string notWatchedNote(std::size_t count) {
    if (count == 1) return "1 saved file, folder or app isn't being watched at the moment. It's kept on this computer.";
    return std::to_string(count) +
           " saved files, folders or apps aren't being watched at the moment. They're kept on this computer.";
}

}  // namespace vestagon
