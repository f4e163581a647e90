#pragma once
// The "watch" log of the check-in watch and the e-mail alert sender.
#include "platform/foundation/Logger.h"

namespace vestagon {

inline const platform::Logger& watchLog() {
    static const platform::Logger logger("watch");
    return logger;
}

}  // namespace vestagon
