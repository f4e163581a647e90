#pragma once
// Whether a view sits on the brand gradient: headlines and body texts turn white there.
#include "platform/ui/Environment.h"

namespace vestagon {

struct OnBrandGradientKey {
    using Value = bool;
    static constexpr bool defaultValue = false;
};

inline bool onGradient(const platform::ui::Environment& env) { return env.get<OnBrandGradientKey>(); }

}  // namespace vestagon
