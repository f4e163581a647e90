#include "platform/system/BiometricContext.h"

#include "platform/system/FprintdBiometrics.h"

namespace platform {

namespace {}  // namespace

std::unique_ptr<BiometricContext> makeBiometricContext() {
    if (const BiometricContextMaker* maker = Installable<BiometricContextMaker>::installed()) return (*maker)();
    return std::make_unique<FprintdBiometricContext>();
}

}  // namespace platform
