#pragma once
// Notices from this computer to the owner's other devices.
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/runtime/Task.h"

namespace vestagon {

struct CrossDeviceNotice {
    std::string kind;  // "turned-on", "turned-off", "camera-off", or an unlock's kind
    platform::Date at;
    std::optional<std::string> place;
    std::optional<std::string> targetName;
    std::optional<std::string> source;  // who turned the guard on or off

    bool operator==(const CrossDeviceNotice&) const = default;
};

class CrossDeviceNotifying {
public:
    virtual ~CrossDeviceNotifying() = default;
    /// Returns at once the handle of the task that carries the notice (a task that does nothing when the
    /// notice is not sent); awaiting it tells that the notice has left.
    virtual platform::Task<void> send(const CrossDeviceNotice& notice) = 0;
};

}  // namespace vestagon
