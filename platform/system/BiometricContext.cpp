#include "platform/system/BiometricContext.h"

#include <atomic>

#include "platform/system/FprintdBiometrics.h"

namespace platform {

namespace {

std::atomic<const BiometricContextMaker*> installed{nullptr};

}  // namespace

std::unique_ptr<BiometricContext> makeBiometricContext() {
    if (const BiometricContextMaker* maker = installed.load()) return (*maker)();
    return std::make_unique<FprintdBiometricContext>();
}

ScopedBiometrics::ScopedBiometrics(BiometricContextMaker maker)
    : maker_(std::move(maker)), previous_(installed.exchange(&maker_)) {}

ScopedBiometrics::~ScopedBiometrics() { installed.store(previous_); }

}  // namespace platform
