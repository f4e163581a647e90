#pragma once
// The logger of the capture code (category "capture"), shared by the guard core's capture steps and the
// camera and clip code.
#include "platform/foundation/Logger.h"

namespace vestagon {

const platform::Logger& captureLogger();

}  // namespace vestagon
