#pragma once
// An error number of the system as log lines write it: the number and its text, so that a reader sees
// what went wrong without looking the number up.
#include <string>

namespace platform {

/// "13 (Permission denied)".
std::string errnoText(int code);

}  // namespace platform
