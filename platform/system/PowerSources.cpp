#include "platform/system/PowerSources.h"

#include "platform/system/UPowerPowerSources.h"

namespace platform {

template <>
PowerSources& Installable<PowerSources>::live() {
    return UPowerPowerSources::shared();
}

PowerSources& powerSources() { return Installable<PowerSources>::current(); }

}  // namespace platform
