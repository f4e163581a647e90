#include "platform/system/PowerSources.h"

#include "platform/system/UPowerPowerSources.h"

namespace platform {

namespace {

PowerSources*& installed() {
    static PowerSources* sources = nullptr;
    return sources;
}

}  // namespace

PowerSources& powerSources() {
    if (PowerSources* sources = installed()) return *sources;
    return UPowerPowerSources::shared();
}

ScopedPowerSources::ScopedPowerSources(PowerSources& sources) : previous_(installed()) { installed() = &sources; }

ScopedPowerSources::~ScopedPowerSources() { installed() = previous_; }

}  // namespace platform
