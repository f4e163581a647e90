#include "Kestrane/owner/KeychainItem.h"

#include <unicode/utf8.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Kestrane/owner/KeychainMove.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Defaults.h"
#include "platform/runtime/Runtime.h"
#include "platform/security/KeychainStatusNames.h"

namespace vestagon {

using platform::Public;

namespace {

std::atomic<const KeychainProcessValues*> overridden{nullptr};

std::optional<std::string> liveBundleID() { return platform::Bundle::main().identifier(); }

KeychainDictionary probeQuery(const std::string& group) {
    return {{std::string(platform::kSecClass), std::string(platform::kSecClassGenericPassword)},
            {std::string(platform::kSecAttrService), std::string("vestagon.probe")},
            {std::string(platform::kSecUseDataProtectionKeychain), true},
            {std::string(platform::kSecAttrAccessGroup), group},
            {std::string(platform::kSecMatchLimit), std::string(platform::kSecMatchLimitOne)}};
}

bool hasEntitlement(std::string_view name) { return platform::entitlementValue(name).has_value(); }

const KeychainProcessValues& liveValues() {
    static const KeychainProcessValues values = [] {
        KeychainProcessValues v;
        v.bundleID = liveBundleID();
        v.accessGroup = accessGroupFrom(platform::entitlementValue(platform::keychainAccessGroupsEntitlement));
        v.provisioned = hasEntitlement(platform::applicationIdentifierEntitlement) ||
                        hasEntitlement(platform::teamIdentifierEntitlement);
        auto probe = [](const KeychainDictionary& query) { return platform::keychain().copyMatching(query).status; };
        auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
        if (v.provisioned && v.accessGroup && platform::hasRuntime()) {
            // A provisioned build uses it whatever the probe answers: the probe only logs, and a keychain that
            // does not answer must not hold the first reader (maybe the main actor) meanwhile.
            v.usable = true;
            platform::runtime().workers().submit(
                [group = v.accessGroup, probe, wait] { (void)probeDataProtectionKeychain(group, true, probe, wait); });
        } else {
            v.usable = probeDataProtectionKeychain(v.accessGroup, v.provisioned, probe, wait);
        }
        return v;
    }();
    return values;
}

const KeychainProcessValues& processValues() {
    if (const auto* v = overridden.load()) return *v;
    return liveValues();
}

platform::Defaults& defaults() { return platform::Defaults::standard(); }

}  // namespace

KeychainPresence KeychainRead::presence() const {
    switch (case_) {
        case Case::present: return KeychainPresence::present;
        case Case::unknown: return KeychainPresence::unknown;
        case Case::absent: return KeychainPresence::absent;
    }
    return KeychainPresence::unknown;
}

// --- the three patterns ----------------------------------------------------------------------------------

KeychainRead KeychainItem::read() const {
    KeychainRead first = keychainRead(keychainQuery(service, account), calls.copy);
    if (!first.isAbsent()) return first;
    return readKeychainItem(service, account, accessible, calls);
}

bool KeychainItem::write(const Data& data) const {
    if (!keychainWrite(data, keychainQuery(service, account), accessible, calls.update, calls.add)) return false;
    markKeychainItemVerified(service, account);
    return true;
}

bool KeychainItem::erase() const {
    if (!keychainDelete(keychainQuery(service, account), calls.remove)) return false;
    markKeychainItemVerified(service, account);
    return true;
}

// --- process-wide values ----------------------------------------------------------------------------------

std::optional<std::string> mainBundleID() { return processValues().bundleID; }
std::optional<std::string> keychainAccessGroup() { return processValues().accessGroup; }
bool isProvisionedBuild() { return processValues().provisioned; }
bool dataProtectionKeychainUsable() { return processValues().usable; }

const platform::Logger& keychainLogger() {
    static const platform::Logger logger("keychain");
    return logger;
}

bool legacyKeychainMissing(const KeychainDictionary& query) {
    return !platform::addressesDataProtection(query) && !platform::keychain().hasLegacyKeychain();
}

bool keychainMoveApplies() { return dataProtectionKeychainUsable() && mainBundleID() == releasedBundleID; }

std::optional<std::string> accessGroupFrom(const std::optional<platform::EntitlementValue>& value) {
    if (!value) return std::nullopt;
    const auto* groups = std::get_if<std::vector<std::string>>(&*value);
    if (!groups || groups->empty()) return std::nullopt;
    return groups->front();
}

bool probeDataProtectionKeychain(const std::optional<std::string>& accessGroup, bool provisioned,
                                 const std::function<OSStatus(const KeychainDictionary&)>& probe,
                                 const std::function<void()>& wait) {
    if (!accessGroup) return false;
    auto query = probeQuery(*accessGroup);
    OSStatus status = probe(query);
    if (provisioned) {
        if (status == platform::errSecMissingEntitlement)
            keychainLogger().fault(
                "data protection keychain answered {} in a provisioned build: its reads are unknown, never the "
                "legacy keychain",
                Public(platform::keychainStatusText(status)));
        return true;
    }
    for (int retry = 0; retry < 2 && status == platform::errSecMissingEntitlement; ++retry) {
        wait();
        status = probe(query);
    }
    return status != platform::errSecMissingEntitlement;
}

ScopedKeychainProcess::ScopedKeychainProcess(KeychainProcessValues values)
    : values_(std::move(values)), previous_(overridden.exchange(&values_)) {
    std::lock_guard lock(keychainLock());
    keychainTables() = {};
}

ScopedKeychainProcess::~ScopedKeychainProcess() {
    overridden.store(previous_);
    std::lock_guard lock(keychainLock());
    keychainTables() = {};
}

// --- process-wide tables ----------------------------------------------------------------------------------

std::mutex& keychainLock() {
    static std::mutex lock;
    return lock;
}

KeychainTables& keychainTables() {
    static KeychainTables tables;
    return tables;
}

std::mutex& interactionLock() {
    static std::mutex lock;
    return lock;
}

int& askingReads() {
    static int count = 0;
    return count;
}

// --- queries and calls ------------------------------------------------------------------------------------

std::string scopedService(std::string_view service, const std::optional<std::string>& bundleID) {
    if (bundleID == releasedBundleID) return std::string(service);
    return std::string(service) + "@" + bundleID.value_or("unnamed");
}

KeychainDictionary legacyKeychainQuery(std::string_view service, const std::optional<std::string>& account) {
    KeychainDictionary query{{std::string(platform::kSecClass), std::string(platform::kSecClassGenericPassword)},
                             {std::string(platform::kSecAttrService), scopedService(service, mainBundleID())}};
    if (account) query[std::string(platform::kSecAttrAccount)] = *account;
    return query;
}

KeychainDictionary keychainQuery(std::string_view service, const std::optional<std::string>& account) {
    KeychainDictionary query = legacyKeychainQuery(service, account);
    if (dataProtectionKeychainUsable()) {
        query[std::string(platform::kSecUseDataProtectionKeychain)] = true;
        if (auto group = keychainAccessGroup()) query[std::string(platform::kSecAttrAccessGroup)] = *group;
    }
    return query;
}

KeychainRead keychainRead(const KeychainDictionary& query, const KeychainCalls::Copy& copy) {
    auto [status, bytes] = copy(query);
    if (status == platform::errSecItemNotFound) {
        // Expected at a first run and for every optional item: a detail, not news.
        if (!legacyKeychainMissing(query))
            keychainLogger().debug("read {} absent: {}", Public(keychainItemLabel(query)),
                                   Public(platform::keychainStatusText(status)));
        return KeychainRead::absent();
    }
    if (status == platform::errSecSuccess) {
        if (bytes) return KeychainRead::present(std::move(*bytes));
        keychainLogger().error("read {} gave no data", Public(keychainItemLabel(query)));
        return KeychainRead::unknown(0);
    }
    keychainLogger().error("read {} failed: {}", Public(keychainItemLabel(query)),
                           Public(platform::keychainStatusText(status)));
    return KeychainRead::unknown(status);
}

bool keychainWrite(const Data& data, const KeychainDictionary& query, std::string_view accessibility,
                   const KeychainCalls::Update& update, const KeychainCalls::Add& add) {
    KeychainDictionary attributes{{std::string(platform::kSecValueData), data}};
    if (platform::addressesDataProtection(query))
        attributes[std::string(platform::kSecAttrAccessible)] = std::string(accessibility);
    OSStatus status = update(query, attributes);
    if (status == platform::errSecItemNotFound) {
        KeychainDictionary addQuery = query;
        addQuery[std::string(platform::kSecValueData)] = data;
        addQuery[std::string(platform::kSecAttrAccessible)] = std::string(accessibility);
        status = add(addQuery);
        // Another writer was faster: its item is there now, so ours goes over it.
        if (status == platform::errSecDuplicateItem) status = update(query, attributes);
    }
    if (status != platform::errSecSuccess) {
        keychainLogger().error("write {} failed: {}", Public(keychainItemLabel(query)),
                               Public(platform::keychainStatusText(status)));
        return false;
    }
    return true;
}

bool keychainDelete(const KeychainDictionary& query, const KeychainCalls::Delete& remove) {
    OSStatus status = remove(query);
    if (status == platform::errSecSuccess || status == platform::errSecItemNotFound) return true;
    keychainLogger().error("delete {} failed: {}", Public(keychainItemLabel(query)),
                           Public(platform::keychainStatusText(status)));
    return false;
}

std::string keychainItemKey(std::string_view service, std::string_view account) {
    return "keychain.verified." + std::string(service) + "." + std::string(account);
}

bool keychainItemVerified(std::string_view service, std::string_view account) {
    return defaults().boolForKey(keychainItemKey(service, account));
}

void markKeychainItemVerified(std::string_view service, std::string_view account) {
    if (!keychainMoveApplies()) return;
    auto key = keychainItemKey(service, account);
    defaults().setBool(key, true);
    std::lock_guard lock(keychainLock());
    keychainTables().heldLegacyReads.erase(key);
    keychainTables().itemStatuses.erase(key);
}

std::optional<OSStatus> keychainItemStatus(std::string_view service, std::string_view account) {
    std::lock_guard lock(keychainLock());
    const auto& statuses = keychainTables().itemStatuses;
    auto it = statuses.find(keychainItemKey(service, account));
    if (it == statuses.end()) return std::nullopt;
    return it->second;
}

std::string keychainItemLabel(const KeychainDictionary& query) {
    auto fullService = platform::stringValue(query, platform::kSecAttrService);
    auto account = platform::stringValue(query, platform::kSecAttrAccount);
    std::string label = "an item";
    if (fullService && account) {
        std::string service = fullService->substr(0, fullService->find('@'));
        bool known = service == "vestagon.account" && *account == "deleting";
        for (const auto& item : knownKeychainItems)
            known = known || (item.service == service && item.account == *account);
        if (known) label = service + "." + *account;
    }
    if (!platform::addressesDataProtection(query)) label += " (legacy)";
    return label;
}

std::optional<std::string> utf8Text(const Data& bytes) {
    const auto* s = reinterpret_cast<const char*>(bytes.data());
    auto length = static_cast<std::int32_t>(bytes.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return std::nullopt;
    }
    return std::string(s, bytes.size());
}

}  // namespace vestagon
