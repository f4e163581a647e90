#include "Kestrane/views/owner/GuardedOwnerControls.h"

#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/views/owner/FingerprintStep.h"

namespace vestagon {

using namespace platform::ui;

View GuardedOwnerControls::body() const {
    if (!biometryName) return PrimaryButton{"Owner? Enter Vestagon PIN", false, fallback};
    if (checking) return biometricCheckingRow(*biometryName);
    return VStack(
        HAlign::center, 2,
        {PrimaryButton{"Owner? Confirm with " + *biometryName, false, biometric},
         QuietButton{hasAnswer ? "Use Vestagon PIN and secret answer" : "Use Vestagon PIN", std::nullopt, fallback}});
}

}  // namespace vestagon
