#include "Kestrane/core/WatchHitWording.h"

namespace vestagon {

std::string watchHitWording(std::string_view kind, std::string_view name) {
    if (kind == "watched-app") return "Someone opened " + std::string(name) + " on your computer.";
    return "Someone opened '" + std::string(name) + "' on your computer.";
}

}  // namespace vestagon
