#pragma once
// One watched thing: a file, a folder, an application or a tripwire (a decoy document the program places).
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

struct WatchTarget {
    enum class Kind { file, folder, tripwire, app };

    platform::UUID id;
    Kind kind = Kind::file;
    std::string displayName;
    std::optional<platform::Data> bookmark;
    std::optional<std::string> bundleID;
    std::optional<platform::Date> lastSeenUsedDate;
    std::optional<std::string> decoyFileName;
    std::optional<std::string> placeName;
    platform::Date addedAt;

    bool operator==(const WatchTarget&) const = default;
};

inline constexpr std::array<WatchTarget::Kind, 4> allWatchTargetKinds = {
    WatchTarget::Kind::file, WatchTarget::Kind::folder, WatchTarget::Kind::tripwire, WatchTarget::Kind::app};

inline std::string_view text(WatchTarget::Kind kind) {
    switch (kind) {
        case WatchTarget::Kind::file: return "file";
        case WatchTarget::Kind::folder: return "folder";
        case WatchTarget::Kind::tripwire: return "tripwire";
        case WatchTarget::Kind::app: return "app";
    }
    return "";
}

}  // namespace vestagon
