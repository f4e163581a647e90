#include "Kestrane/core/BuildSwitches.h"

namespace vestagon {

bool iPhoneTurnOnSoon(const platform::Bundle& bundle) {
    return bundle.flag("VestagonIPhoneTurnOnSoon").value_or(false);
}

}  // namespace vestagon
