#pragma once
// The outcome of one e-mail alert upload, and the trigger kinds that come from watched items.
#include <string>
#include <string_view>
#include <unordered_set>

namespace vestagon {

enum class AlertSenderResult { delivered, retryLater, rejected };

inline std::string_view text(AlertSenderResult result) {
    switch (result) {
        case AlertSenderResult::delivered: return "delivered";
        case AlertSenderResult::retryLater: return "retryLater";
        case AlertSenderResult::rejected: return "rejected";
    }
    return "";
}

/// "watched-file", "watched-folder", "watched-app", "tripwire".
inline const std::unordered_set<std::string>& watchHitKinds() {
    static const std::unordered_set<std::string> kinds{"watched-file", "watched-folder", "watched-app", "tripwire"};
    return kinds;
}

}  // namespace vestagon
