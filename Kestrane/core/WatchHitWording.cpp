#include "Kestrane/core/WatchHitWording.h"

#include "Kestrane/account/WatchKind.h"

namespace vestagon {

std::string watchHitWording(std::string_view kind, std::string_view name) {
    return "Someone opened " + shownName(watchKindOnWire(kind).value_or(WatchKind::file), name) + " on your computer.";
}

}  // namespace vestagon
