#include "Kestrane/vault/WebVaultKeys.h"

#include "Kestrane/vault/RecipientKeys.h"
#include "platform/foundation/Json.h"

namespace vestagon {

using platform::Json;

namespace {

// Reads a member that may be missing or null; false when it is there with another type.
template <class T, class Reader>
bool optionalMember(const Json& object, std::string_view key, std::optional<T>& out, Reader reader) {
    auto read = reader(object, key);
    if (read.wrongType()) return false;
    out = read.value;
    return true;
}

bool requiredString(const Json& object, std::string_view key, std::string& out) {
    auto read = platform::readString(object, key);
    if (!read) return false;
    out = *read;
    return true;
}

bool optionalString(const Json& object, std::string_view key, std::optional<std::string>& out) {
    return optionalMember(object, key, out,
                          [](const Json& o, std::string_view k) { return platform::readString(o, k); });
}

// An array member of objects, each read by `readOne`; missing or null gives an empty list.
template <class T, class F>
bool listMember(const Json& object, std::string_view key, std::vector<T>& out, F readOne) {
    auto list = platform::readArray(object, key);
    if (list.wrongType()) return false;
    if (!list) return true;
    for (const Json& entry : *list) {
        if (!entry.is_object()) return false;
        T item;
        if (!readOne(entry, item)) return false;
        out.push_back(std::move(item));
    }
    return true;
}

bool keyMatches(const std::string& publicKey, const std::string& keyId) {
    auto bytes = VaultCrypto::base64URLDecode(publicKey);
    if (!bytes) return false;
    try {
        (void)VaultCrypto::recipientKey(*bytes);  // only whether it parses
    } catch (const std::exception&) {
        return false;
    }
    return VaultCrypto::keyID(*bytes) == keyId;
}

}  // namespace

std::optional<WebVaultKeys> WebVaultKeys::read(std::string_view text) {
    auto parsed = platform::parseJson(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& json = *parsed;
    WebVaultKeys keys;

    auto vault = platform::readObject(json, "vault");
    if (vault.wrongType()) return std::nullopt;
    if (vault) {
        VaultKey key;
        if (!requiredString(*vault, "keyId", key.keyId) || !requiredString(*vault, "publicKey", key.publicKey))
            return std::nullopt;
        keys.vault = key;
    }
    bool listsRead = listMember(json, "orgs", keys.orgs,
                                [](const Json& o, Org& org) {
                                    return requiredString(o, "orgId", org.orgId) &&
                                           requiredString(o, "name", org.name) &&
                                           requiredString(o, "keyId", org.keyId) &&
                                           requiredString(o, "publicKey", org.publicKey) &&
                                           optionalString(o, "joinedAt", org.joinedAt);
                                }) &&
                     listMember(json, "pending", keys.pending, [](const Json& o, PendingOrg& p) {
                         return requiredString(o, "orgId", p.orgId) && requiredString(o, "name", p.name) &&
                                optionalString(o, "requestedAt", p.requestedAt) &&
                                optionalString(o, "expiresAt", p.expiresAt);
                     });
    if (!listsRead) return std::nullopt;

    auto retention = platform::readInt(json, "retentionDays");
    auto email = platform::readString(json, "email");
    auto fetched = platform::readDouble(json, "fetchedAt");
    if (retention.wrongType() || email.wrongType() || fetched.wrongType()) return std::nullopt;
    if (retention) keys.retentionDays = *retention;
    if (email) keys.email = *email;
    if (fetched) keys.fetchedAt = platform::Date::fromSince2001(*fetched);
    return keys;
}

std::string WebVaultKeys::json() const {
    platform::JsonWriter out;
    if (vault)
        out.add("vault", platform::JsonWriter().add("keyId", vault->keyId).add("publicKey", vault->publicKey).json());
    Json orgList = Json::array();
    for (const Org& org : orgs)
        orgList.push_back(platform::JsonWriter()
                              .add("orgId", org.orgId)
                              .add("name", org.name)
                              .add("keyId", org.keyId)
                              .add("publicKey", org.publicKey)
                              .add("joinedAt", org.joinedAt)
                              .json());
    Json pendingList = Json::array();
    for (const PendingOrg& p : pending)
        pendingList.push_back(platform::JsonWriter()
                                  .add("orgId", p.orgId)
                                  .add("name", p.name)
                                  .add("requestedAt", p.requestedAt)
                                  .add("expiresAt", p.expiresAt)
                                  .json());
    out.add("orgs", std::move(orgList))
        .add("pending", std::move(pendingList))
        .add("retentionDays", retentionDays)
        .add("email", email)
        .add("fetchedAt", fetchedAt.secondsSince2001);
    return out.json().dump();
}

bool WebVaultKeys::isConsistent() const {
    if (vault && !keyMatches(vault->publicKey, vault->keyId)) return false;
    for (const Org& org : orgs) {
        if (!keyMatches(org.publicKey, org.keyId)) return false;
        auto bytes = VaultCrypto::base64URLDecode(org.publicKey);
        if (!bytes || VaultCrypto::orgID(*bytes) != org.orgId) return false;
    }
    return true;
}

std::vector<platform::Data> WebVaultKeys::recipientKeys() const {
    std::vector<platform::Data> keys;
    auto add = [&](const std::string& text) {
        if (auto bytes = VaultCrypto::base64URLDecode(text)) keys.push_back(std::move(*bytes));
    };
    if (vault) add(vault->publicKey);
    for (const Org& org : orgs) add(org.publicKey);
    return keys;
}

}  // namespace vestagon
