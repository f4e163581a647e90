#include "Kestrane/capture/CaptureLogger.h"

namespace vestagon {

const platform::Logger& captureLogger() {
    static const platform::Logger logger("capture");
    return logger;
}

}  // namespace vestagon
