#pragma once
// The process's entitlements that decide how it may use the keychain: its access groups and whether it
// carries an application identifier. On Linux nothing signs the process, so the program declares them
// itself: the released application's access group and identifier.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

/// An entitlement's value as the process carries it.
using EntitlementValue = std::variant<bool, std::string, std::vector<std::string>>;

/// The value of the named entitlement of the running process, or none.
std::optional<EntitlementValue> entitlementValue(std::string_view name);

inline constexpr std::string_view keychainAccessGroupsEntitlement = "keychain-access-groups";
inline constexpr std::string_view applicationIdentifierEntitlement = "com.apple.application-identifier";
inline constexpr std::string_view teamIdentifierEntitlement = "com.apple.developer.team-identifier";

}  // namespace platform
