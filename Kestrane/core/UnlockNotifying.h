#pragma once
// The local notices after an unlock that ended without proof, and after a wrong PIN or answer.
#include <cstdint>

#include "platform/foundation/Date.h"
#include "platform/runtime/Task.h"

namespace vestagon {

class UnlockNotifying {
public:
    virtual ~UnlockNotifying() = default;
    /// Registers the unlock category and asks to post notices with sound.
    virtual platform::Async<void> requestPermission() = 0;
    /// "Someone unlocked your Mac", when and how many wrong tries followed.
    virtual void notifyUnlocked(platform::Date at, std::int64_t wrongPINs, std::int64_t wrongAnswers) = 0;
};

}  // namespace vestagon
