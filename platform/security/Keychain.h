#pragma once
// The keychain: generic-password items addressed by query dictionaries, answering with the platform's
// status numbers. The numbers are part of the interface: callers compare them (-25300 not found, -25299
// duplicate, -25308 interaction not allowed, -25293 authentication failed, -128 cancelled, -34018 missing
// entitlement) and show them to the owner, so every backend answers with exactly these.
//
// Two keychains are addressed through one set of calls: the data-protection keychain (a query whose
// kSecUseDataProtectionKeychain value is the Bool true) and the legacy keychain (every other query).
// On Linux the data-protection keychain is the Secret Service and the legacy keychain does not exist.
//
// Everything in this header is inline, so that fakes can implement Keychain without linking the library.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Data.h"

namespace platform {

using OSStatus = std::int32_t;

// Status numbers.
inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecUserCanceled = -128;
inline constexpr OSStatus errSecInternalComponent = -2070;
inline constexpr OSStatus errSecNotAvailable = -25291;
inline constexpr OSStatus errSecAuthFailed = -25293;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecNoDefaultKeychain = -25307;
inline constexpr OSStatus errSecInteractionNotAllowed = -25308;
inline constexpr OSStatus errSecMissingEntitlement = -34018;

// Dictionary keys and their fixed values.
inline constexpr std::string_view kSecClass = "class";
inline constexpr std::string_view kSecClassGenericPassword = "genp";
inline constexpr std::string_view kSecAttrService = "svce";
inline constexpr std::string_view kSecAttrAccount = "acct";
inline constexpr std::string_view kSecAttrAccessGroup = "agrp";
inline constexpr std::string_view kSecAttrAccessible = "pdmn";
inline constexpr std::string_view kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly = "cku";
inline constexpr std::string_view kSecAttrAccessibleWhenUnlockedThisDeviceOnly = "aku";
inline constexpr std::string_view kSecUseDataProtectionKeychain = "nleg";
inline constexpr std::string_view kSecValueData = "v_Data";
inline constexpr std::string_view kSecReturnData = "r_Data";
inline constexpr std::string_view kSecMatchLimit = "m_Limit";
inline constexpr std::string_view kSecMatchLimitOne = "m_LimitOne";

using KeychainValue = std::variant<bool, std::int64_t, std::string, Data>;
/// A query or attribute dictionary: key name to value of any kind.
using KeychainDictionary = std::map<std::string, KeychainValue, std::less<>>;

inline std::optional<std::string> stringValue(const KeychainDictionary& dict, std::string_view key) {
    auto it = dict.find(key);
    if (it == dict.end()) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
}
inline std::optional<bool> boolValue(const KeychainDictionary& dict, std::string_view key) {
    auto it = dict.find(key);
    if (it == dict.end()) return std::nullopt;
    if (const auto* b = std::get_if<bool>(&it->second)) return *b;
    return std::nullopt;
}
inline const Data* dataValue(const KeychainDictionary& dict, std::string_view key) {
    auto it = dict.find(key);
    if (it == dict.end()) return nullptr;
    return std::get_if<Data>(&it->second);
}
/// True when the query addresses the data-protection keychain (its key holds the Bool true).
inline bool addressesDataProtection(const KeychainDictionary& query) {
    return boolValue(query, kSecUseDataProtectionKeychain) == true;
}

struct [[nodiscard]] KeychainCopyResult {
    OSStatus status = errSecItemNotFound;
    /// The first matching item's bytes, when the query asked for data (kSecReturnData true) and one matched.
    std::optional<Data> data;
};

/// The legacy keychain's process-wide user-interaction switch. Either function may be missing.
struct KeychainInteractionSwitch {
    std::function<OSStatus(bool& allowed)> get;
    std::function<OSStatus(bool allowed)> set;
};

/// The item calls of the platform's keychain. Safe to call from any thread. A live keychain's call ends within
/// a few seconds, also when its service does not answer (-25291, not available); the main actor makes none.
class Keychain {
public:
    virtual ~Keychain() = default;
    /// Finds an item; with kSecReturnData true answers the first match's bytes.
    virtual KeychainCopyResult copyMatching(const KeychainDictionary& query) = 0;
    /// Sets `attributes` (kSecValueData, kSecAttrAccessible) on every item the query matches.
    virtual OSStatus update(const KeychainDictionary& query, const KeychainDictionary& attributes) = 0;
    /// Adds an item described by `attributes` (class, service, account, data, accessibility).
    virtual OSStatus add(const KeychainDictionary& attributes) = 0;
    /// Deletes every item the query matches (every account of the service when it names none).
    virtual OSStatus deleteItems(const KeychainDictionary& query) = 0;
    /// The legacy keychain's interaction switch; empty functions where the platform has none.
    virtual KeychainInteractionSwitch interactionSwitch() { return {}; }
    /// False where the platform has no legacy keychain (its calls find nothing): nothing is logged about it.
    virtual bool hasLegacyKeychain() const { return true; }
    /// Asks the person to unlock the data-protection items' collection, with the keychain's own prompt, and
    /// waits for the answer (never on the main actor). Only for a read the person asked for: no other call
    /// ever prompts. Success when the collection is unlocked afterwards; -128 when the prompt was dismissed.
    virtual OSStatus unlockForUser() { return errSecSuccess; }
    /// Starts connecting to the keychain's service in the background, so that the first call at start-up
    /// finds the connection ready instead of waiting for it. Does nothing where there is nothing to connect.
    virtual void connectAhead() {}
};

/// The keychain every call goes to: the one a test installed, else the live one (made on first use).
Keychain& keychain();

/// Installs `keychain` for the life of the object (tests).
class ScopedKeychain {
public:
    explicit ScopedKeychain(Keychain& keychain);
    ~ScopedKeychain();
    ScopedKeychain(const ScopedKeychain&) = delete;
    ScopedKeychain& operator=(const ScopedKeychain&) = delete;

private:
    Keychain* previous_;
};

}  // namespace platform
