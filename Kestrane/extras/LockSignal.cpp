#include "Kestrane/extras/LockSignal.h"

namespace vestagon {

std::string_view text(LockSignal signal) {
    switch (signal) {
        case LockSignal::locked: return "locked";
        case LockSignal::switchedUser: return "switched-user";
        case LockSignal::displaySleep: return "display-sleep";
        case LockSignal::sleep: return "sleep";
        case LockSignal::shutDown: return "shut-down";
        case LockSignal::wake: return "wake";
    }
    return "";
}

std::optional<LockSignal> lockSignalFrom(std::string_view value) {
    for (LockSignal signal : allLockSignals)
        if (text(signal) == value) return signal;
    return std::nullopt;
}

}  // namespace vestagon
