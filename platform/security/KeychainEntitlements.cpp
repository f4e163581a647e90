#include "platform/security/KeychainEntitlements.h"

namespace platform {

namespace {
// The team prefix the released application's groups are formed with.
constexpr std::string_view applicationIdentifier = "K7R2M9Q4XV.com.quorix.vestagon";
}  // namespace

std::optional<EntitlementValue> entitlementValue(std::string_view name) {
    if (name == keychainAccessGroupsEntitlement)
        return EntitlementValue{std::vector<std::string>{std::string(applicationIdentifier)}};
    if (name == applicationIdentifierEntitlement) return EntitlementValue{std::string(applicationIdentifier)};
    if (name == teamIdentifierEntitlement) return EntitlementValue{std::string("K7R2M9Q4XV")};
    return std::nullopt;
}

}  // namespace platform
