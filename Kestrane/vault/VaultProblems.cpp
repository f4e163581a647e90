#include "Kestrane/vault/VaultProblems.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/Json.h"

namespace vestagon::VaultProblems {

namespace {

std::optional<std::string> errorCode(const std::optional<platform::Data>& body) {
    if (!body) return std::nullopt;
    auto json = platform::parseJson(platform::stringFrom(*body));
    if (!json || !json->is_object()) return std::nullopt;
    auto code = platform::readString(*json, "error");
    // A member of another type makes the whole reply unreadable, as a strict decoder would have it.
    if (code.wrongType()) return std::nullopt;
    return code.value;
}

}  // namespace

std::string problemText(int status, const std::optional<platform::Data>& body, const std::optional<std::string>& name) {
    if (status == 0) return "Couldn't reach Vestagon. Check your connection.";
    auto code = errorCode(body);
    if (code == "invalid_code") return "That code doesn't work. Check it, or ask your security team for a new one.";
    if (code == "org_full")
        return name.value_or("This organisation") +
               " has no free places left. Ask its security team to add one, then try again.";
    if (code == "too_many_orgs")
        return "This computer already shares with as many organisations as it can. Leave "
               "one first.";
    if (status == 401) return "Your sign-in has expired. Sign out, then sign in again.";
    if (status == 503) return "The web vault isn't available right now. Try again in a little while.";
    if (status == 429) return "Too many tries. Wait a little, then try again.";
    return std::string(somethingWrong);
}

std::optional<std::string> securityTeamsPhrase(const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    if (names.size() == 1) return names.front() + "'s security team";
    std::string text;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i > 0) text += ", ";
        text += names[i] + "'s";
    }
    return text + " and " + names.back() + "'s security teams";
}

}  // namespace vestagon::VaultProblems
