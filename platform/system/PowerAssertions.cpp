#include "platform/system/PowerAssertions.h"

#include "platform/system/LogindIdleInhibitor.h"

namespace platform {

namespace {

PowerAssertions*& installed() {
    static PowerAssertions* assertions = nullptr;
    return assertions;
}

}  // namespace

PowerAssertions& powerAssertions() {
    if (PowerAssertions* assertions = installed()) return *assertions;
    static LogindIdleInhibitor* live = new LogindIdleInhibitor();  // its holds last as long as the process
    return *live;
}

ScopedPowerAssertions::ScopedPowerAssertions(PowerAssertions& assertions) : previous_(installed()) {
    installed() = &assertions;
}

ScopedPowerAssertions::~ScopedPowerAssertions() { installed() = previous_; }

}  // namespace platform
