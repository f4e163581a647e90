#pragma once
// The build's fixed switches from the Info file: one rule for each, read by every screen that follows it.
#include "platform/foundation/Bundle.h"

namespace vestagon {

/// The build's switch for the coming-soon row of turning the guard on from a phone (the simple view's list
/// and the Devices pane): the Info file's "VestagonIPhoneTurnOnSoon"; false when missing or not a Boolean.
bool phoneTurnOnSoon(const platform::Bundle& bundle = platform::Bundle::main());

}  // namespace vestagon
