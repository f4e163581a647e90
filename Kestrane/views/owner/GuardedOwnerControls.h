#pragma once
// The owner's way out of the guarded window: Touch ID with the PIN beside it, the PIN alone without Touch
// ID, or the progress line while a biometric check runs. Wrong tries and lockouts belong to the proof view
// that `fallback` leads to.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct GuardedOwnerControls {
    /// The biometric method the owner can use ("Touch ID"); none when none can be offered.
    std::optional<std::string> biometryName;
    /// A secret answer is set: the fallback asks for the PIN and the answer.
    bool hasAnswer = false;
    /// A biometric check is under way.
    bool checking = false;
    std::function<void()> biometric;
    std::function<void()> fallback;

    platform::ui::View body() const;
};

}  // namespace vestagon
