#pragma once
// Taking the keyboard focus the way the owner-proof fields do: at once, and once more on the next turn of
// the main loop, when a field that has just appeared is ready for it.
#include "platform/ui/Binding.h"

namespace vestagon {

void takeFocusTwice(const platform::ui::Binding<bool>& focused);

}  // namespace vestagon
