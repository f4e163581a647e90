// The live Apple ID authoriser: Linux has none, so every request ends with the unknown error.
#include "platform/system/AppleIDAuthorization.h"

namespace platform {

namespace {

class UnavailableAppleID final : public AppleIDAuthorizing {
public:
    bool isAvailable() const override { return false; }
    Async<AppleIDOutcome> authorize(AppleIDRequest) override {
        co_return AuthorizationError{AuthorizationError::unknown};
    }
};

}  // namespace

std::shared_ptr<AppleIDAuthorizing> makeAppleIDAuthorizer() { return std::make_shared<UnavailableAppleID>(); }

}  // namespace platform
