#pragma once
// The outcome of one e-mail alert upload, and the trigger kinds that come from watched items.
#include <string>
#include <string_view>
#include <unordered_set>

#include "Kestrane/account/WatchKind.h"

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

/// The wire names of the watched items' kinds.
inline const std::unordered_set<std::string>& watchHitKinds() {
    static const std::unordered_set<std::string> kinds = [] {
        std::unordered_set<std::string> wire;
        for (const auto& k : watchKinds) wire.emplace(k.wire);
        return wire;
    }();
    return kinds;
}

}  // namespace vestagon
