#include "platform/system/PowerAssertions.h"

#include "platform/system/LogindIdleInhibitor.h"

namespace platform {

template <>
PowerAssertions& Installable<PowerAssertions>::live() {
    static LogindIdleInhibitor* live = new LogindIdleInhibitor();  // its holds last as long as the process
    return *live;
}

PowerAssertions& powerAssertions() { return Installable<PowerAssertions>::current(); }

}  // namespace platform
