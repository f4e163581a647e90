#pragma once
// The query items of a URL as the sign-in flows read them: in order, names and values percent-decoded, and
// an item without "=" told apart from one with an empty value.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vestagon {

using QueryItem = std::pair<std::string, std::optional<std::string>>;

/// The items after the first "?" and before any "#"; empty when the URL has no query.
std::vector<QueryItem> queryItemsOf(std::string_view url);
/// The first item named exactly `name`: none when there is none, an empty optional when it has no "=".
std::optional<std::optional<std::string>> firstQueryItem(const std::vector<QueryItem>& items, std::string_view name);

}  // namespace vestagon
