#include "Kestrane/owner/UnreadableSecret.h"

namespace vestagon {

namespace {

std::string sentence(UnreadableSecret which) {
    switch (which) {
        case UnreadableSecret::pin: return "Vestagon can't read your PIN right now.";
        case UnreadableSecret::answer: return "Vestagon can't read your secret answer right now.";
        case UnreadableSecret::both: return "Vestagon can't read your PIN and secret answer right now.";
    }
    return "Vestagon can't read your PIN and secret answer right now.";
}

std::string hint(bool allowHint) {
    return allowHint ? "Try again and type your keyring's password when your desktop asks." : "Try again.";
}

}  // namespace

std::string secretUnreadableRetryMessage(UnreadableSecret which, bool allowHint) {
    return sentence(which) + " " + hint(allowHint);
}

std::string secretReadProblem(UnreadableSecret which, bool allowHint) {
    return sentence(which) + " You'd need " + (which == UnreadableSecret::both ? "them" : "it") +
           " to turn Vestagon off, so it stays off. " + hint(allowHint);
}

std::string stillUnreadableMessage(std::optional<platform::OSStatus> status) {
    if (!status) return "Still can't read it.";
    return "Still can't read it (code " + std::to_string(*status) + ").";
}

}  // namespace vestagon
