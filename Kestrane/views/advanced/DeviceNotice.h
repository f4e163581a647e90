#pragma once
// One notice that another of the owner's devices reported, as the unlock lists, the dashboard and the
// devices pane draw it: who reported, what, and when.
#include <string>

#include "platform/foundation/Date.h"

namespace vestagon {

struct DeviceNotice {
    /// The notice's key: device, kind, target and time. Two notices that agree in all four share it, so a
    /// list keys its rows by the id and its occurrence (rowKeys) to keep both.
    std::string id;
    std::string deviceName;
    std::string wording;
    platform::Date at;

    bool operator==(const DeviceNotice&) const = default;
};

}  // namespace vestagon
