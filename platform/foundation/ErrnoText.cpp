#include "platform/foundation/ErrnoText.h"

#include <cstring>

namespace platform {

std::string errnoText(int code) {
    char buffer[256];
    // The GNU strerror_r: answers its text, in the buffer or not.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return std::to_string(code) + " (" + (text ? text : "unknown error") + ")";
}

}  // namespace platform
