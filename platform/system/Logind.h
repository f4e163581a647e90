#pragma once
// logind's manager (org.freedesktop.login1 on the system bus), which the session watch, the sleep hold and
// the idle hold each ask.
#include "platform/system/BusConnection.h"

namespace platform {

const BusObject& logindManager();

}  // namespace platform
