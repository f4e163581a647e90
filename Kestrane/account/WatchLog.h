#pragma once
// The "watch" log: what the guard's watches do (the alert watch and its e-mail sender, the alarm, the
// schedule, the check-in, watched files and the unlock log). Here, below both the alerts and the extras,
// so that the category has one accessor.
#include "platform/foundation/Logger.h"

namespace vestagon {

inline const platform::Logger& watchLog() {
    static const platform::Logger logger("watch");
    return logger;
}

}  // namespace vestagon
