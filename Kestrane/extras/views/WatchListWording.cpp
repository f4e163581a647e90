#include "Kestrane/extras/views/WatchListWording.h"

namespace vestagon {

std::string rowDetail(WatchTarget::Kind kind, const std::optional<std::string>& place) {
    switch (kind) {
        case WatchTarget::Kind::file: return place ? "File in " + *place : "File";
        case WatchTarget::Kind::folder: return "Folder. Opening a file directly inside it counts.";
        case WatchTarget::Kind::tripwire: return place ? "Tripwire in " + *place : "Tripwire";
        case WatchTarget::Kind::app: return "App";
    }
    return "";
}

std::string pausedTripwireDetail(const std::optional<std::string>& place) {
    std::string text = "Tripwire";
    if (place) text += " in " + *place;
    return text + ", paused. Opening it isn't noticed for now. Remove deletes the decoy.";
}

std::string notWatchedNote(std::size_t count) {
    if (count == 1) return "1 saved file, folder or app isn't being watched at the moment. It's kept on this computer.";
    return std::to_string(count) +
           " saved files, folders or apps aren't being watched at the moment. They're kept on this computer.";
}

}  // namespace vestagon
