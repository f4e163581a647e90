// The organisation requests: an invite code looked up, an organisation joined, left, or a waiting request
// withdrawn. A success brings the service's new lists in with a forced keys refresh; the client keeps no
// join request of its own.
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Kestrane/vault/VaultProblems.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Json.h"

namespace vestagon {

namespace {

constexpr int inviteCodeLength = 12;

std::optional<platform::Json> jsonObject(const std::optional<platform::Data>& body) {
    if (!body) return std::nullopt;
    auto json = platform::parseJson(platform::stringFrom(*body));
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string WebVault::cleanInviteCode(std::string_view code) {
    icu::UnicodeString upper = icu::UnicodeString::fromUTF8(
        icu::StringPiece(code.data(), static_cast<int32_t>(code.size())));
    upper.toUpper(icu::Locale::getRoot());
    icu::UnicodeString kept;
    for (int32_t i = 0; i < upper.length();) {
        UChar32 c = upper.char32At(i);
        if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) kept.append(c);
        i += U16_LENGTH(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

platform::Async<std::pair<std::optional<WebVault::OrgPreview>, std::optional<std::string>>> WebVault::lookup(
    std::string code) {
    auto self = shared_from_this();
    auto token = c_.account && c_.account->canUseService() ? c_.account->token() : std::nullopt;
    if (!token) co_return std::make_pair(std::nullopt, std::string(VaultProblems::signInFirst));
    std::string clean = cleanInviteCode(code);
    icu::UnicodeString counted = icu::UnicodeString::fromUTF8(clean);
    if (counted.countChar32() != inviteCodeLength)
        co_return std::make_pair(std::nullopt,
                                 std::string("Invite codes have 12 letters and numbers. Check yours and try again."));

    auto request = postJSON("POST", "org/lookup", std::map<std::string, std::string>{{"code", clean}}, *token);
    auto answer = co_await request;
    // Read off the main thread: however large the service's answer, no unlock waits behind its parse.
    auto reading = platform::onWorker([answer = std::move(answer), clean] {
        if (answer.status == 200)
            if (auto json = jsonObject(answer.data)) {
                auto orgId = platform::readString(*json, "orgId");
                auto name = platform::readString(*json, "name");
                if (orgId && name)
                    return std::make_pair(std::optional(OrgPreview{*orgId, *name, clean}),
                                          std::optional<std::string>());
            }
        return std::make_pair(std::optional<OrgPreview>(),
                              std::optional(VaultProblems::problemText(answer.status, answer.data)));
    });
    auto outcome = co_await reading;
    co_return outcome;
}

platform::Async<std::pair<std::optional<WebVault::JoinReply>, std::optional<std::string>>> WebVault::join(
    std::string name, std::string code, std::string deviceName) {
    auto self = shared_from_this();
    auto token = c_.account && c_.account->canUseService() ? c_.account->token() : std::nullopt;
    if (!token) co_return std::make_pair(std::nullopt, std::string(VaultProblems::signInFirst));
    std::string device = trimmed(deviceName);
    if (device.empty()) device = "Mac";

    auto request = postJSON("POST", "org/join",
                            std::map<std::string, std::string>{{"code", code}, {"deviceName", device}}, *token);
    auto answer = co_await request;
    // Read off the main thread: however large the service's answer, no unlock waits behind its parse.
    auto reading = platform::onWorker([answer = std::move(answer), name] {
        if (answer.status == 200)
            if (auto json = jsonObject(answer.data)) {
                auto orgId = platform::readString(*json, "orgId");
                auto orgName = platform::readString(*json, "name");
                auto status = platform::readString(*json, "status");
                auto expires = platform::readString(*json, "expiresAt");
                if (orgId && orgName && !status.wrongType() && !expires.wrongType())
                    return std::make_pair(std::optional(JoinReply{*orgId, *orgName, status.value, expires.value}),
                                          std::optional<std::string>());
            }
        return std::make_pair(std::optional<JoinReply>(),
                              std::optional(VaultProblems::problemText(answer.status, answer.data, name)));
    });
    auto outcome = co_await reading;
    if (outcome.first) {
        auto refresh = refreshKeys(true);
        (void)co_await refresh;  // the join stands either way; keys that did not come are fetched later
    }
    co_return outcome;
}

platform::Async<std::optional<std::string>> WebVault::leave(std::string orgId) {
    auto self = shared_from_this();
    auto token = c_.account && c_.account->canUseService() ? c_.account->token() : std::nullopt;
    if (!token) co_return std::string(VaultProblems::signInFirst);
    auto request = postJSON("POST", "org/leave", std::map<std::string, std::string>{{"orgId", orgId}}, *token);
    auto answer = co_await request;
    if (answer.status != 200) {
        auto problem = problemOf(std::move(answer));
        co_return co_await problem;
    }
    auto refresh = refreshKeys(true);
    (void)co_await refresh;  // the leave stands either way; keys that did not come are fetched later
    co_return std::nullopt;
}

}  // namespace vestagon
