#pragma once
// A notice pushed from another of the owner's devices: what happened there, read from the program's own part
// of the push ("vestagon" in its user info), and the sentence that lists show for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

namespace vestagon {

struct OtherDeviceNotice {
    std::optional<std::string> device;
    std::optional<std::string> platform;
    std::string kind;
    platform::Date at;
    std::optional<std::string> targetName;  // unlock kinds only
    std::optional<std::string> source;
    std::optional<std::string> reason;
    std::optional<std::int64_t> minutes;  // at least 1
    std::optional<bool> silenced;         // only ever true

    bool operator==(const OtherDeviceNotice&) const = default;

    /// The notice in a push's user info; none unless "vestagon" is an object whose "kind" is one of the 15
    /// kinds. `received` stands in for a missing or unreadable "at".
    static std::optional<OtherDeviceNotice> read(const platform::Json& userInfo, platform::Date received);

    /// The de-duplication key: device, at, kind, target name.
    using Key = std::tuple<std::optional<std::string>, double, std::string, std::optional<std::string>>;
    Key key() const { return {device, at.secondsSince2001, kind, targetName}; }
    /// The list identity: device "|" kind "|" target "|" seconds since 1970.
    std::string id() const;
    /// The sentence lists show.
    std::string sentence() const;
};

/// The user info's "vestagon" is an object whose "kind" is a string, whatever the kind.
bool isOtherDeviceNotice(const platform::Json& userInfo);
/// The kinds that read "targetName" and may be silenced.
bool isUnlockKind(std::string_view kind);
/// The words for the opened item in the sentences of the four watched kinds.
std::string openedWording(std::string_view kind, const std::optional<std::string>& targetName);

/// The kept list's stored form: an array, absent fields left out, "at" in seconds since 2001.
platform::Data encodeNotices(const std::vector<OtherDeviceNotice>& notices);
/// The whole list, or none when any element does not read.
std::optional<std::vector<OtherDeviceNotice>> decodeNotices(const platform::Data& data);

}  // namespace vestagon
