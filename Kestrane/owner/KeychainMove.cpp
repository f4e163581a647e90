#include "Kestrane/owner/KeychainMove.h"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Files.h"
#include "platform/runtime/Runtime.h"
#include "platform/security/KeychainStatusNames.h"

namespace vestagon {

using platform::Public;

namespace {

platform::Defaults& defaults() { return platform::Defaults::standard(); }

/// What one read-through prepares for an item before it takes keychainLock.
struct ReadThrough {
    std::string service;
    std::string account;
    std::string accessibility;
    KeychainCalls calls;
    std::string key;
    std::optional<std::string> movedKey;
    KeychainDictionary dataProtectionQuery;
    KeychainDictionary legacyQuery;
    std::optional<AnswerPairCheck> pairCheck;

    ReadThrough(std::string_view s, std::string_view a, std::string_view c, const KeychainCalls& k)
        : service(s),
          account(a),
          accessibility(c),
          calls(k),
          key(keychainItemKey(s, a)),
          dataProtectionQuery(keychainQuery(s, std::string(a))),
          legacyQuery(legacyKeychainQuery(s, std::string(a))),
          pairCheck(AnswerPairCheck::forItem(s, a, k)) {
        if (s == "vestagon.account") movedKey = "keychain.moved." + service + "." + account;
    }

    std::string legacyLabel() const { return keychainItemLabel(legacyQuery); }

    /// The data-protection read: present clears the item's status. Under keychainLock.
    KeychainRead readHere() const {
        KeychainRead read = keychainRead(dataProtectionQuery, calls.copy);
        if (read.isPresent()) keychainTables().itemStatuses.erase(key);
        return read;
    }

    /// The item needs nothing from the legacy keychain. Under keychainLock.
    KeychainRead finish() const {
        defaults().setBool(key, true);
        keychainTables().itemStatuses.erase(key);
        return KeychainRead::absent();
    }

    /// What the legacy keychain answered: held and recorded when it failed, marked when it lacks the item,
    /// moved when it has it. Under keychainLock.
    KeychainRead handleLegacy(const KeychainRead& legacy) const {
        auto& tables = keychainTables();
        if (legacy.isUnknown()) {
            OSStatus status = legacy.status();
            if (status == platform::errSecAuthFailed || status == platform::errSecUserCanceled)
                tables.heldLegacyReads.insert_or_assign(key, legacy);
            tables.itemStatuses[key] = status;
            return legacy;
        }
        if (legacy.isAbsent()) {
            if (!legacyKeychainMissing(legacyQuery))
                keychainLogger().notice("{} absent: {}, marked moved", Public(legacyLabel()),
                                        Public(platform::keychainStatusText(platform::errSecItemNotFound)));
            return finish();
        }
        return move(legacy.bytes());
    }

    KeychainRead move(const Data& bytes) const {
        auto& tables = keychainTables();
        if (pairCheck && !pairCheck->pairsWithItemHere(bytes)) {
            keychainLogger().notice("{} not moved: it doesn't pair with the one here, the legacy item is kept",
                                    Public(legacyLabel()));
            tables.itemStatuses[key] = platform::errSecDuplicateItem;
            return KeychainRead::unknown(platform::errSecDuplicateItem);
        }
        tables.itemStatuses.erase(key);
        if (keychainWrite(bytes, dataProtectionQuery, accessibility, calls.update, calls.add)) {
            KeychainRead back = keychainRead(dataProtectionQuery, calls.copy);
            if (back.isPresent() && back.bytes() == bytes) {
                defaults().setBool(key, true);
                tables.heldLegacyReads.erase(key);
                tables.itemsMovedThisRun.insert(key);
                keychainDelete(legacyQuery, calls.remove);
                return KeychainRead::present(bytes);
            }
        }
        keychainLogger().error("move of {} not completed: the legacy item is kept", Public(legacyLabel()));
        tables.heldLegacyReads.insert_or_assign(key, KeychainRead::present(bytes));
        return KeychainRead::present(bytes);
    }
};

// Counts an asking read in flight for as long as it lives.
struct AskingRead {
    AskingRead() {
        std::lock_guard lock(interactionLock());
        ++askingReads();
    }
    ~AskingRead() {
        std::lock_guard lock(interactionLock());
        --askingReads();
    }
    AskingRead(const AskingRead&) = delete;
    AskingRead& operator=(const AskingRead&) = delete;
};

enum class EarlierInstall { none, found, unknown };

// Whether the data folder holds what an earlier install wrote: state.json, its kept-aside copies or the
// photos folder. A folder that cannot be looked at counts as unknown.
EarlierInstall earlierInstallOnDisk(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return errno == ENOENT ? EarlierInstall::none : EarlierInstall::unknown;
    if (!S_ISDIR(st.st_mode)) return EarlierInstall::unknown;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name == "state.json" || name == "photos" || name.starts_with("state.unreadable"))
            return EarlierInstall::found;
    }
    return ec ? EarlierInstall::unknown : EarlierInstall::none;
}

KeychainDictionary genericPassword(const std::string& service) {
    return {{std::string(platform::kSecClass), std::string(platform::kSecClassGenericPassword)},
            {std::string(platform::kSecAttrService), service}};
}

}  // namespace

KeychainRead readKeychainItem(std::string_view service, std::string_view account, std::string_view accessibility,
                              const KeychainCalls& calls) {
    if (!keychainMoveApplies()) return KeychainRead::absent();
    ReadThrough item(service, account, accessibility, calls);
    auto& tables = keychainTables();

    std::lock_guard lock(keychainLock());
    KeychainRead here = item.readHere();
    if (!here.isAbsent()) return here;

    bool verified = keychainItemVerified(service, account);
    if (!verified && item.movedKey && defaults().boolForKey(*item.movedKey)) {
        defaults().setBool(item.key, true);
        verified = true;
    }
    if (verified) {
        if (!legacyKeychainMissing(item.legacyQuery))
            keychainLogger().info("{} not asked: marked moved", Public(item.legacyLabel()));
        return item.finish();
    }
    if (auto held = tables.heldLegacyReads.find(item.key); held != tables.heldLegacyReads.end()) return held->second;
    if (tables.itemsBeingAsked.count(item.key)) return KeychainRead::unknown(platform::errSecInteractionNotAllowed);

    return item.handleLegacy(keychainRead(item.legacyQuery, calls.copy));
}

KeychainRead readKeychainItemAsking(std::string_view service, std::string_view account, std::string_view accessibility,
                                    const KeychainCalls& calls) {
    if (!keychainMoveApplies()) {
        KeychainRead here = keychainRead(keychainQuery(service, std::string(account)), calls.copy);
        if (here.isAbsent()) return readKeychainItem(service, account, accessibility, calls);
        return here;
    }
    ReadThrough item(service, account, accessibility, calls);
    auto& tables = keychainTables();
    {
        std::lock_guard lock(keychainLock());
        tables.heldLegacyReads.erase(item.key);
        KeychainRead here = item.readHere();
        if (!here.isAbsent()) return here;
        bool beingAsked = tables.itemsBeingAsked.count(item.key) != 0;
        if (beingAsked) return KeychainRead::unknown(platform::errSecInteractionNotAllowed);
        if (keychainItemVerified(service, account)) return KeychainRead::absent();
        tables.itemsBeingAsked.insert(item.key);
    }

    KeychainDictionary askingQuery = item.legacyQuery;
    askingQuery[std::string(keychainAsksKey)] = true;
    KeychainRead legacy = KeychainRead::absent();
    {
        // No lock is held while the legacy keychain may show its prompt and wait for the user.
        AskingRead asking;
        legacy = keychainRead(askingQuery, calls.copy);
    }

    std::lock_guard lock(keychainLock());
    tables.itemsBeingAsked.erase(item.key);
    // Someone else may have put the item here meanwhile; theirs stands.
    KeychainRead here = item.readHere();
    if (!here.isAbsent()) return here;
    return item.handleLegacy(legacy);
}

std::optional<AnswerPairCheck> AnswerPairCheck::forItem(std::string_view service, std::string_view account,
                                                        const KeychainCalls& calls) {
    if (service != "guard.answer" || (account != "owner" && account != "question")) return std::nullopt;
    return AnswerPairCheck{vestagon::scopedService(service, mainBundleID()),
                           account == "owner" ? "question" : "owner",
                           keychainAccessGroup(),
                           calls,
                           std::string(service),
                           std::string(account)};
}

bool AnswerPairCheck::pairsWithItemHere(const Data& candidate) const {
    KeychainDictionary partnerQuery = genericPassword(scopedService);
    partnerQuery[std::string(platform::kSecAttrAccount)] = partnerAccount;
    partnerQuery[std::string(platform::kSecUseDataProtectionKeychain)] = true;
    if (accessGroup) partnerQuery[std::string(platform::kSecAttrAccessGroup)] = *accessGroup;
    KeychainRead partner = keychainRead(partnerQuery, calls.copy);
    if (partner.isAbsent()) return true;
    if (partner.isUnknown()) return false;

    // Both came from the legacy keychain in this run.
    if (keychainTables().itemsMovedThisRun.count(keychainItemKey(service, partnerAccount))) return true;

    if (account == "owner") {
        // The answer belongs to the question here only when that is the legacy question.
        KeychainDictionary legacyQuestion = genericPassword(scopedService);
        legacyQuestion[std::string(platform::kSecAttrAccount)] = std::string("question");
        KeychainRead legacy = keychainRead(legacyQuestion, calls.copy);
        return legacy.isPresent() && legacy.bytes() == partner.bytes();
    }
    auto stored = defaults().stringForKey("guard.answer.question");
    auto text = utf8Text(candidate);
    return stored && text && *text == *stored;
}

void moveLegacyKeychainItems() {
    // Nothing to move from where the platform has no legacy keychain; each item is read when it is needed.
    if (!platform::keychain().hasLegacyKeychain()) return;
    const auto& live = KeychainCalls::live();
    for (const auto& row : knownKeychainItems) {
        if (keychainRead(keychainQuery(row.service, std::string(row.account)), live.copy).isAbsent())
            (void)readKeychainItem(row.service, row.account, row.accessible, live);  // the read moves the item
    }
}

void freshInstallCleanup(const std::filesystem::path& dataFolder) {
    auto& store = defaults();
    if (store.boolForKey("install.marker")) return;
    bool existingInstall = store.objectForKey("onboarded") || store.objectForKey("agreement.version");
    if (!existingInstall) {
        // The deletes take the owner's PIN, answer and question: they run only when the settings were read
        // whole and nothing on disk says an earlier install was here. Otherwise the marker stays unset, so
        // that the next start looks again.
        if (!store.readWhole()) {
            keychainLogger().error("fresh install: the settings were not read whole, nothing deleted");
            return;
        }
        if (auto earlier = earlierInstallOnDisk(dataFolder); earlier != EarlierInstall::none) {
            keychainLogger().error("fresh install: {}, nothing deleted",
                                   Public(earlier == EarlierInstall::found ? "an earlier install's data is on disk"
                                                                           : "the data folder could not be looked at"));
            return;
        }
        auto queries = freshInstallQueries(mainBundleID(), dataProtectionKeychainUsable(), keychainAccessGroup());
        if (queries.empty()) {
            keychainLogger().notice("fresh install: not the released app, nothing deleted");
        } else {
            long legacy = 0;
            bool reached = false;
            // Directly, not through the prompt rule: nothing here is read.
            for (const auto& query : queries) {
                platform::OSStatus status = platform::keychain().deleteItems(query);
                bool here = query.count(platform::kSecUseDataProtectionKeychain) != 0;
                legacy += here ? 0 : 1;
                if (here && (status == platform::errSecSuccess || status == platform::errSecItemNotFound))
                    reached = true;
            }
            if (!reached) {
                keychainLogger().error("fresh install: the keychain could not be reached, nothing deleted");
                return;
            }
            if (platform::keychain().hasLegacyKeychain())
                keychainLogger().notice("fresh install: {} deletes, {} in the legacy keychain",
                                        static_cast<long>(queries.size()), legacy);
            else
                keychainLogger().notice("fresh install: {} deletes", static_cast<long>(queries.size()) - legacy);
        }
    }
    store.setBool("install.marker", true);
}

void tidyKeychainAtStart(const std::filesystem::path& dataFolder, std::chrono::milliseconds grace,
                         std::function<void()> late) {
    struct Tidying {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;    // under the mutex
        bool waited = false;  // main actor only: the start went on without it
    };
    auto tidying = std::make_shared<Tidying>();
    auto& rt = platform::runtime();
    rt.loop().beginExternal();
    rt.workers().submit([tidying, dataFolder, late = std::move(late), &rt] {
        freshInstallCleanup(dataFolder);
        moveLegacyKeychainItems();
        {
            std::lock_guard lock(tidying->mutex);
            tidying->done = true;
        }
        tidying->ended.notify_all();
        rt.loop().finishExternal([tidying, late] {
            if (tidying->waited && late) late();
        });
    });
    std::unique_lock lock(tidying->mutex);
    tidying->waited = !tidying->ended.wait_for(lock, grace, [&] { return tidying->done; });
}

std::vector<KeychainDictionary> freshInstallQueries(const std::optional<std::string>& bundleID, bool usable,
                                                    const std::optional<std::string>& accessGroup) {
    std::vector<KeychainDictionary> queries;
    if (bundleID != releasedBundleID) return queries;
    for (std::string_view service : {"vestagon.account", "vestagon.biometry", "guard.pin", "guard.answer",
                                     "vestagon.presence", "vestagon.album"}) {
        KeychainDictionary query = genericPassword(std::string(service));
        query[std::string(platform::kSecUseDataProtectionKeychain)] = true;
        if (accessGroup) query[std::string(platform::kSecAttrAccessGroup)] = *accessGroup;
        queries.push_back(std::move(query));
        if (usable) queries.push_back(genericPassword(std::string(service)));
    }
    return queries;
}

}  // namespace vestagon
