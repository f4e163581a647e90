#include "platform/system/IdleTime.h"

#include "platform/system/DesktopIdleTime.h"

namespace platform {

template <>
IdleTime& Installable<IdleTime>::live() {
    static DesktopIdleTime* live = new DesktopIdleTime();
    return *live;
}

IdleTime& idleTime() { return Installable<IdleTime>::current(); }

}  // namespace platform
