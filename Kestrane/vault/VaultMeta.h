#pragma once
// The facts that travel, sealed, with each photo or clip in the vault, and their JSON text. Only the
// vault's browser side reads the text, so keys, order and number forms are fixed and written by hand.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

namespace vestagon::VaultCrypto {

struct Meta {
    platform::Date takenAt;
    std::int64_t index = 0;
    std::string kind;
    std::int64_t wrongPINs = 0;
    std::string device;
    std::string timeZone;
    std::optional<std::string> deviceName;
    std::optional<std::string> mime;
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<std::string> place;
    std::optional<std::string> target;

    bool operator==(const Meta&) const = default;
};

/// The compact UTF-8 JSON text of the facts: six members always, the optional ones only when present
/// and not empty, coordinates only as a finite pair. Independent of the process's locale.
platform::Data metaJSON(const Meta& meta);

/// The string as a JSON string literal, quotes included. Control characters are escaped; the slash,
/// U+007F and non-ASCII text stay as they are. Bytes that are not UTF-8 become U+FFFD.
std::string escapeJSONString(std::string_view text);

}  // namespace vestagon::VaultCrypto
