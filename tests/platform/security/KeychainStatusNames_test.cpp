// Keychain statuses in log lines carry their names.
#include <gtest/gtest.h>

#include "platform/security/KeychainStatusNames.h"

namespace platform {
namespace {

TEST(KeychainStatusNamesTest, EveryStatusTheKeychainAnswersHasAName) {
    struct Case {
        OSStatus status;
        const char* text;
    };
    const Case cases[] = {
        {errSecSuccess, "0 (success)"},
        {errSecParam, "-50 (bad parameter)"},
        {errSecUserCanceled, "-128 (cancelled by the user)"},
        {errSecInternalComponent, "-2070 (internal error)"},
        {errSecNotAvailable, "-25291 (no keychain service)"},
        {errSecAuthFailed, "-25293 (authentication failed)"},
        {errSecDuplicateItem, "-25299 (duplicate item)"},
        {errSecItemNotFound, "-25300 (item not found)"},
        {errSecNoDefaultKeychain, "-25307 (no default keychain)"},
        {errSecInteractionNotAllowed, "-25308 (interaction not allowed)"},
        {errSecMissingEntitlement, "-34018 (missing entitlement)"},
        {-9999, "-9999 (unknown status)"},
    };
    for (const auto& c : cases) EXPECT_EQ(keychainStatusText(c.status), c.text);
}

}  // namespace
}  // namespace platform
