#pragma once
// The one record that crosses from the program to the widget: whether the guard is on, since when, and the
// unlocks nobody confirmed. It lives in the app group's defaults suite under "widget.status" as the JSON text
// of the record (dates as numbers of seconds since 2001), beside the Boolean "widget.video" and the program's
// appearance choice "widget.appearance" ("system", "light" or "dark"), which the widget is drawn in too.
//
// Compiled into both deliverables; only the program writes. Reading never fails: a missing suite, key or an
// unreadable record reads as the empty status. Safe on any thread (the defaults are).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

namespace platform {
class Defaults;
}

namespace vestagon {

struct WidgetStatus {
    static constexpr std::string_view key = "widget.status";
    static constexpr std::string_view videoKey = "widget.video";
    static constexpr std::string_view appearanceKey = "widget.appearance";

    bool isOn = false;
    bool lockdown = false;
    std::optional<platform::Date> since = std::nullopt;
    bool leftApp = false;
    int othersCount = 0;
    /// Newest first, at most 8 as the program writes it.
    std::vector<platform::Date> recent = {};

    bool operator==(const WidgetStatus&) const = default;

    /// The compact JSON text, keys in field order, "since" left out when absent.
    std::string json() const;
    /// The record of a JSON text: missing keys and nulls take the empty status's values, other keys are
    /// ignored; none when the text is not an object or a key holds the wrong type.
    static std::optional<WidgetStatus> fromJSON(std::string_view text);

    /// The stored record of the app group's suite, or the empty status.
    static WidgetStatus load();
    static WidgetStatus load(const std::shared_ptr<platform::Defaults>& suite);
    /// Writes the record under "widget.status"; false when the suite did not open or the write failed.
    [[nodiscard]] bool save() const;
    [[nodiscard]] bool save(const std::shared_ptr<platform::Defaults>& suite) const;
};

/// "1 unconfirmed unlock", else the number followed by " unconfirmed unlocks".
std::string unconfirmedUnlocksWords(long long count);

}  // namespace vestagon
