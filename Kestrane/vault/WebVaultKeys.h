#pragma once
// The keys record: who can open what this computer sends to the vault (the owner's vault key, the
// organisations shared with, each with its key), the join requests still waiting, the retention, and the
// e-mail and time of the fetch that brought it. Read alike from the service's answer and from the cached
// copy under "vault.keys"; dates of the organisation records stay the text the service sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

namespace vestagon {

struct WebVaultKeys {
    struct VaultKey {
        std::string keyId;
        std::string publicKey;  // base64url of the 65-byte uncompressed P-256 point

        bool operator==(const VaultKey&) const = default;
    };
    struct Org {
        std::string orgId;
        std::string name;
        std::string keyId;
        std::string publicKey;
        std::optional<std::string> joinedAt;

        bool operator==(const Org&) const = default;
    };
    struct PendingOrg {
        std::string orgId;
        std::string name;
        std::optional<std::string> requestedAt;
        std::optional<std::string> expiresAt;

        bool operator==(const PendingOrg&) const = default;
    };

    std::optional<VaultKey> vault;
    std::vector<Org> orgs;
    std::vector<PendingOrg> pending;
    std::int64_t retentionDays = 30;
    std::string email;
    platform::Date fetchedAt = platform::Date::distantPast();

    bool operator==(const WebVaultKeys&) const = default;

    /// Every member optional (missing or null takes its default); a member of the wrong type, or a nested
    /// record without its required strings, makes the whole record unreadable. "fetchedAt" is seconds
    /// since 2001.
    static std::optional<WebVaultKeys> read(std::string_view json);
    /// The cached copy's JSON: absent optionals left out, "fetchedAt" as seconds since 2001.
    std::string json() const;

    /// Every key matches its id, and every organisation's id its key.
    bool isConsistent() const;
    /// The keys a seal is made for: the vault key, then each organisation's, in order; texts that are not
    /// base64url are left out.
    std::vector<platform::Data> recipientKeys() const;
};

}  // namespace vestagon
