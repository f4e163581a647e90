#pragma once
// The keychain item layer. Every secret of the application is one generic-password item, and every item
// is read, written and deleted through the three patterns of KeychainItem: read (the data-protection
// read, then the read-through of the legacy move when absent), write (update, else add, then the
// verified mark), delete (then the verified mark). Outcomes cross into callers as KeychainRead; every
// failure is logged under the category "keychain" with labels that never name an unknown item.
//
// Safe to call from any thread. Two locks guard the process-wide state: keychainLock (the tables and the
// legacy move) and interactionLock (the legacy keychain's interaction switch and askingReads), always
// taken in that order.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Kestrane/owner/KeychainPresence.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Logger.h"
#include "platform/security/Keychain.h"
#include "platform/security/KeychainEntitlements.h"

namespace vestagon {

using platform::Data;
using platform::KeychainDictionary;
using platform::OSStatus;

/// The four replaceable keychain functions of an item, so that the layer and its owners run on a fake.
struct KeychainCalls {
    using Copy = std::function<std::pair<OSStatus, std::optional<Data>>(const KeychainDictionary&)>;
    using Update = std::function<OSStatus(const KeychainDictionary& query, const KeychainDictionary& attributes)>;
    using Add = std::function<OSStatus(const KeychainDictionary&)>;
    using Delete = std::function<OSStatus(const KeychainDictionary&)>;

    Copy copy;
    Update update;
    Add add;
    Delete remove;  // the delete function (`delete` is a keyword)

    /// The platform's keychain under the prompt rule: a legacy-keychain call never shows a prompt unless
    /// its query carries "vestagon.asks" true. `copy` asks for the data of one item.
    static const KeychainCalls& live();
};

/// The private query key that lets one legacy read show the legacy keychain's own prompt.
inline constexpr std::string_view keychainAsksKey = "vestagon.asks";

/// The outcome of one read.
class [[nodiscard]] KeychainRead {
public:
    enum class Case { present, unknown, absent };

    static KeychainRead present(Data bytes) { return KeychainRead(Case::present, std::move(bytes), 0); }
    /// The read gave no answer; 0 when the call succeeded without data.
    static KeychainRead unknown(OSStatus status) { return KeychainRead(Case::unknown, {}, status); }
    static KeychainRead absent() { return KeychainRead(Case::absent, {}, 0); }

    Case kind() const { return case_; }
    bool isPresent() const { return case_ == Case::present; }
    bool isUnknown() const { return case_ == Case::unknown; }
    bool isAbsent() const { return case_ == Case::absent; }
    /// The item's bytes (present only).
    const Data& bytes() const { return bytes_; }
    /// The status carried by unknown.
    OSStatus status() const { return status_; }
    KeychainPresence presence() const;

    bool operator==(const KeychainRead&) const = default;

private:
    KeychainRead(Case c, Data bytes, OSStatus status) : case_(c), bytes_(std::move(bytes)), status_(status) {}
    Case case_;
    Data bytes_;
    OSStatus status_;
};

/// One item as its owner holds it.
struct KeychainItem {
    std::string service;
    std::string account;
    std::string accessible;  // platform::kSecAttrAccessible... value
    KeychainCalls calls;

    /// The read pattern.
    KeychainRead read() const;
    /// The write pattern; true when the item now holds `data`.
    [[nodiscard]] bool write(const Data& data) const;
    /// The delete pattern; true when the item is gone. A deleted item never comes back from the legacy keychain.
    [[nodiscard]] bool erase() const;
};

// --- process-wide values, each computed once -------------------------------------------------------------

inline constexpr std::string_view releasedBundleID = "com.quorix.vestagon";

std::optional<std::string> mainBundleID();
std::optional<std::string> keychainAccessGroup();
bool isProvisionedBuild();
bool dataProtectionKeychainUsable();
const platform::Logger& keychainLogger();
/// True when `query` addresses a legacy keychain the platform does not have: nothing is logged about it.
bool legacyKeychainMissing(const KeychainDictionary& query);
/// The data-protection keychain is usable and this is the released application.
bool keychainMoveApplies();

/// The first string of a "keychain-access-groups" value; none for anything that is not a non-empty
/// array of strings.
std::optional<std::string> accessGroupFrom(const std::optional<platform::EntitlementValue>& value);
/// Whether the data-protection keychain can be used: no access group, no; a provisioned build, yes (a
/// -34018 answer is logged); otherwise yes unless three probes, `wait` apart, all answer -34018.
bool probeDataProtectionKeychain(const std::optional<std::string>& accessGroup, bool provisioned,
                                 const std::function<OSStatus(const KeychainDictionary&)>& probe,
                                 const std::function<void()>& wait);

/// The process values for tests: while one of these lives, they replace the computed ones, and the
/// tables start empty.
struct KeychainProcessValues {
    std::optional<std::string> bundleID = std::string(releasedBundleID);
    std::optional<std::string> accessGroup = std::string("K7R2M9Q4XV.com.quorix.vestagon");
    bool provisioned = true;
    bool usable = true;
};
class ScopedKeychainProcess {
public:
    explicit ScopedKeychainProcess(KeychainProcessValues values = {});
    ~ScopedKeychainProcess();
    ScopedKeychainProcess(const ScopedKeychainProcess&) = delete;
    ScopedKeychainProcess& operator=(const ScopedKeychainProcess&) = delete;

private:
    KeychainProcessValues values_;
    const KeychainProcessValues* previous_;
};

// --- process-wide tables, shared with the legacy move --------------------------------------------------

struct KeychainTables {
    std::map<std::string, OSStatus> itemStatuses;  // the status of an item's last failed legacy read or refused move
    std::map<std::string, KeychainRead> heldLegacyReads;  // legacy answers kept for the rest of the run
    std::set<std::string> itemsBeingAsked;                // asking legacy reads in flight
    std::set<std::string> itemsMovedThisRun;
};
std::mutex& keychainLock();
/// Only under keychainLock.
KeychainTables& keychainTables();
std::mutex& interactionLock();
/// The number of asking legacy reads in flight; only under interactionLock.
int& askingReads();

// --- queries and the three calls --------------------------------------------------------------------------

/// The service unchanged for the released bundle identifier; otherwise service "@" identifier (or "unnamed").
std::string scopedService(std::string_view service, const std::optional<std::string>& bundleID);
/// The item's query in the data-protection keychain when it is usable (with the access group when known).
KeychainDictionary keychainQuery(std::string_view service, const std::optional<std::string>& account);
/// The item's query in the legacy keychain.
KeychainDictionary legacyKeychainQuery(std::string_view service, const std::optional<std::string>& account);

KeychainRead keychainRead(const KeychainDictionary& query, const KeychainCalls::Copy& copy);
/// Update, else add (and on a duplicate, update once more). True when the final status is 0.
bool keychainWrite(const Data& data, const KeychainDictionary& query, std::string_view accessibility,
                   const KeychainCalls::Update& update, const KeychainCalls::Add& add);
/// True when the item is gone (deleted, or not there).
bool keychainDelete(const KeychainDictionary& query, const KeychainCalls::Delete& remove);

/// "keychain.verified." service "." account: the item's key in the tables and its verified mark's key.
std::string keychainItemKey(std::string_view service, std::string_view account);
bool keychainItemVerified(std::string_view service, std::string_view account);
/// Marks the item as needing nothing from the legacy keychain (only when the move applies).
void markKeychainItemVerified(std::string_view service, std::string_view account);
/// The status the item's last failed legacy read or refused move left, or none.
std::optional<OSStatus> keychainItemStatus(std::string_view service, std::string_view account);
/// The name of an item in log lines: "service.account" for a known item, else "an item"; " (legacy)" added
/// for a legacy query.
std::string keychainItemLabel(const KeychainDictionary& query);

/// The text of UTF-8 bytes; none when they are not valid UTF-8.
std::optional<std::string> utf8Text(const Data& bytes);

}  // namespace vestagon
