#include "platform/foundation/Date.h"

#include "platform/runtime/Runtime.h"

namespace platform {

Date Date::now() {
    if (hasRuntime()) return Date{runtime().clock().wallSeconds()};
    return Date{LiveClock().wallSeconds()};
}

}  // namespace platform
