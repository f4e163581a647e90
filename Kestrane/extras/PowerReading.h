#pragma once
// One reading of the power adapter and the lid.
#include <optional>

namespace vestagon {

struct PowerReading {
    /// True while the adapter provides the power, false on battery; none without a battery.
    std::optional<bool> onAdapter;
    /// The lid is closed; none when no lid state is reported.
    std::optional<bool> lidClosed;

    bool operator==(const PowerReading&) const = default;
};

}  // namespace vestagon
