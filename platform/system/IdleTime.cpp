#include "platform/system/IdleTime.h"

#include "platform/system/DesktopIdleTime.h"

namespace platform {

namespace {

IdleTime*& installed() {
    static IdleTime* source = nullptr;
    return source;
}

}  // namespace

IdleTime& idleTime() {
    if (IdleTime* source = installed()) return *source;
    static DesktopIdleTime* live = new DesktopIdleTime();
    return *live;
}

ScopedIdleTime::ScopedIdleTime(IdleTime& source) : previous_(installed()) { installed() = &source; }

ScopedIdleTime::~ScopedIdleTime() { installed() = previous_; }

}  // namespace platform
