#include "Kestrane/core/BuildSwitches.h"

namespace vestagon {

bool phoneTurnOnSoon(const platform::Bundle& bundle) { return bundle.flag("VestagonIPhoneTurnOnSoon").value_or(false); }

}  // namespace vestagon
