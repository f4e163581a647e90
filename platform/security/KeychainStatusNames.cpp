#include "platform/security/KeychainStatusNames.h"

#include <utility>

namespace platform {

namespace {

constexpr std::pair<OSStatus, std::string_view> statusNames[] = {
    {errSecSuccess, "success"},
    {errSecParam, "bad parameter"},
    {errSecUserCanceled, "cancelled by the user"},
    {errSecInternalComponent, "internal error"},
    {errSecNotAvailable, "no keychain service"},
    {errSecAuthFailed, "authentication failed"},
    {errSecDuplicateItem, "duplicate item"},
    {errSecItemNotFound, "item not found"},
    {errSecNoDefaultKeychain, "no default keychain"},
    {errSecInteractionNotAllowed, "interaction not allowed"},
    {errSecMissingEntitlement, "missing entitlement"},
};

}  // namespace

std::string_view keychainStatusName(OSStatus status) {
    for (const auto& [number, name] : statusNames)
        if (number == status) return name;
    return "unknown status";
}

std::string keychainStatusText(OSStatus status) {
    return std::to_string(status) + " (" + std::string(keychainStatusName(status)) + ")";
}

}  // namespace platform
