#pragma once
// The sentences the vault's views show: one finished sentence for a failed vault request, and the words that
// name the security teams the photos are shared with. Pure functions; nothing here sends or keeps anything.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"

namespace vestagon::VaultProblems {

inline constexpr std::string_view signInFirst = "Sign in first.";
inline constexpr std::string_view somethingWrong = "Something went wrong. Try again.";

/// The sentence for a failed request: `status` 0 is no HTTP answer; `body` the reply, whose "error" member
/// (the service's code) comes before the status; `name` the organisation, given only by a join.
std::string problemText(int status, const std::optional<platform::Data>& body,
                        const std::optional<std::string>& name = std::nullopt);

/// "A's security team", "A's and B's security teams", "A's, B's and C's security teams"; none for no names.
std::optional<std::string> securityTeamsPhrase(const std::vector<std::string>& names);

}  // namespace vestagon::VaultProblems
