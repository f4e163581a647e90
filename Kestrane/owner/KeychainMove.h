#pragma once
// The move of items from the legacy keychain into the data-protection keychain, and the clean-up at the
// first start of a fresh install. A move is quiet (no prompt) except the asking read-through that the
// owner's try-again action runs. Both apply only to the released application with a usable
// data-protection keychain.
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/owner/KeychainItem.h"

namespace vestagon {

struct KnownKeychainItem {
    std::string_view service;
    std::string_view account;
    std::string_view accessible;
};

/// The items the start-up pass moves, in order.
inline constexpr std::array<KnownKeychainItem, 6> knownKeychainItems{{
    {"vestagon.account", "session", platform::kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly},
    {"vestagon.account", "pending", platform::kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly},
    {"vestagon.biometry", "enrolment", platform::kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly},
    {"guard.pin", "owner", platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly},
    {"guard.answer", "owner", platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly},
    {"guard.answer", "question", platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly},
}};

/// The owner-proof items, in the order the asking move reads them (the question before the answer).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> ownerKeychainItems{{
    {"guard.pin", "owner"},
    {"guard.answer", "question"},
    {"guard.answer", "owner"},
    {"vestagon.biometry", "enrolment"},
}};

/// The quiet read-through: when the data-protection keychain lacks the item, a legacy copy is moved over
/// without any prompt. Owners call it when their data-protection read gave absent.
KeychainRead readKeychainItem(std::string_view service, std::string_view account, std::string_view accessibility,
                              const KeychainCalls& calls);
/// The read-through that lets the legacy keychain ask the user (the owner's try-again action only).
KeychainRead readKeychainItemAsking(std::string_view service, std::string_view account, std::string_view accessibility,
                                    const KeychainCalls& calls);

/// The pair check of a "guard.answer" item: the answer and the question move only when they belong to
/// what is already in the data-protection keychain.
struct AnswerPairCheck {
    std::string scopedService;
    std::string partnerAccount;
    std::optional<std::string> accessGroup;
    KeychainCalls calls;
    std::string service;
    std::string account;

    /// The check for (service, account), or none for an item that has no partner.
    static std::optional<AnswerPairCheck> forItem(std::string_view service, std::string_view account,
                                                  const KeychainCalls& calls);
    /// Call under keychainLock.
    bool pairsWithItemHere(const Data& candidate) const;
};

/// The start-up pass over knownKeychainItems.
void moveLegacyKeychainItems();
/// The first-start clean-up of a fresh install whose data lives in `dataFolder`; sets "install.marker". It
/// deletes only when the standard settings were read whole and the data folder holds nothing of an earlier
/// install (state.json, its kept-aside copies, the photos folder); otherwise, or when the keychain cannot be
/// reached, it deletes nothing, says why and leaves the marker unset for the next start.
void freshInstallCleanup(const std::filesystem::path& dataFolder);
/// The keychain's tidying as the application starts: freshInstallCleanup(dataFolder), then
/// moveLegacyKeychainItems(), on a worker, since a keyring that does not answer must not hold the start. Waits
/// `grace` at most, so that a keychain that answers at once is tidied before the owner's items are read; `late`
/// runs on the main actor when the tidying ended after that.
void tidyKeychainAtStart(const std::filesystem::path& dataFolder, std::chrono::milliseconds grace,
                         std::function<void()> late);
/// The deletes of a fresh install: none unless the bundle is the released one.
std::vector<KeychainDictionary> freshInstallQueries(const std::optional<std::string>& bundleID, bool usable,
                                                    const std::optional<std::string>& accessGroup);

}  // namespace vestagon
