#pragma once
// One watched thing: a file, a folder, an application or a tripwire (a decoy document the program places).
#include <optional>
#include <string>

#include "Kestrane/account/WatchKind.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

struct WatchTarget {
    using Kind = WatchKind;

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

}  // namespace vestagon
