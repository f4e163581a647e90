#pragma once
// The local notice that something watched was opened; the store reaches it by a cast of its notifier.
#include <cstdint>
#include <string>

#include "platform/foundation/Date.h"

namespace vestagon {

class OpenedNotifying {
public:
    virtual ~OpenedNotifying() = default;
    virtual void notifyOpened(const std::string& kind, const std::string& name, platform::Date at,
                              std::int64_t wrongPINs, std::int64_t wrongAnswers) = 0;
};

}  // namespace vestagon
