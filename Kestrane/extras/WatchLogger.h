#pragma once
// The "watch" log category, where the extras write their lines.
#include "platform/foundation/Logger.h"

namespace vestagon {

inline const platform::Logger& watchLogger() {
    static const platform::Logger logger("watch");
    return logger;
}

}  // namespace vestagon
