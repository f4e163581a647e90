#pragma once
// The names of the keychain's status numbers, for log lines: a reader sees "-25300 (item not found)",
// not a bare number. The one table of them is in the .cpp.
#include <string>
#include <string_view>

#include "platform/security/Keychain.h"

namespace platform {

/// "item not found" for -25300; "unknown status" for a number the table lacks.
std::string_view keychainStatusName(OSStatus status);
/// The number with its name: "-25300 (item not found)".
std::string keychainStatusText(OSStatus status);

}  // namespace platform
