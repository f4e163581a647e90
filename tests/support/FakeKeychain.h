#pragma once
// A keychain for tests: two stores (the data-protection keychain and the legacy keychain, chosen by the
// query as the platform does), statuses that can be scripted call by call, a record of every call, and
// the legacy keychain's interaction switch.
//
//   testsupport::FakeKeychain fake;
//   platform::ScopedKeychain use(fake);                              // every live call now reaches the fake
//   fake.put(FakeKeychain::legacy, "guard.pin", "owner", bytes);
//   fake.script(FakeKeychain::Call::add, FakeKeychain::dataProtection, platform::errSecDuplicateItem);
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/security/Keychain.h"

namespace testsupport {

class FakeKeychain final : public platform::Keychain {
public:
    enum Store { dataProtection, legacy };
    enum class Call { copy, update, add, remove };

    struct Item {
        platform::Data data;
        std::string accessible;
    };
    struct Record {
        Call call;
        Store store;
        platform::KeychainDictionary query;       // what the call was given (the attributes, for an add)
        platform::KeychainDictionary attributes;  // update only
        platform::OSStatus status;
    };

    // --- contents, changed without a call being recorded
    void put(Store store, const std::string& service, const std::string& account, platform::Data data,
             std::string accessible = {});
    std::optional<Item> item(Store store, const std::string& service, const std::string& account) const;
    std::optional<platform::Data> bytes(Store store, const std::string& service, const std::string& account) const;
    std::size_t count(Store store) const;

    /// The next call of this kind on this store answers `status` and changes nothing. Scripts queue up.
    void script(Call call, Store store, platform::OSStatus status);
    /// Runs inside every call, before it acts and without the fake's lock held: a test can make other
    /// calls meanwhile, as another thread would.
    void setDuring(std::function<void(Call, Store)> during);

    // --- the record
    std::vector<Record> records() const;
    /// One line per call, for example "update dp guard.pin/owner -25300" ("legacy" for the other store).
    std::vector<std::string> log() const;
    void clearRecords();

    // --- the legacy keychain's interaction switch
    /// Models a platform where the setter or getter is missing.
    void setSwitchFunctions(bool hasGet, bool hasSet);
    bool interactionAllowed() const;
    void setInteractionAllowed(bool allowed);
    /// Every value the switch was set to through the platform calls, in order.
    std::vector<bool> switchHistory() const;
    /// The switch's value while each legacy call ran, in order.
    std::vector<bool> switchDuringLegacyCalls() const;

    platform::KeychainCopyResult copyMatching(const platform::KeychainDictionary& query) override;
    platform::OSStatus update(const platform::KeychainDictionary& query,
                              const platform::KeychainDictionary& attributes) override;
    platform::OSStatus add(const platform::KeychainDictionary& attributes) override;
    platform::OSStatus deleteItems(const platform::KeychainDictionary& query) override;
    platform::KeychainInteractionSwitch interactionSwitch() override;
    bool hasLegacyKeychain() const override { return legacyExists; }

    /// False models a platform without a legacy keychain (Linux): the legacy store stays empty.
    bool legacyExists = true;

private:
    using Key = std::tuple<Store, std::string, std::string>;
    /// Runs the hook, then under the lock takes a scripted status (if any) or runs `act`.
    platform::OSStatus perform(Call call, const platform::KeychainDictionary& query,
                               const platform::KeychainDictionary& attributes,
                               const std::function<platform::OSStatus(Store)>& act);
    std::vector<Key> matches(Store store, const platform::KeychainDictionary& query) const;

    mutable std::mutex mutex_;
    std::map<Key, Item> items_;
    std::map<std::pair<Call, Store>, std::deque<platform::OSStatus>> scripts_;
    std::function<void(Call, Store)> during_;
    std::vector<Record> records_;
    bool hasGet_ = true, hasSet_ = true;
    bool allowed_ = true;
    std::vector<bool> switchHistory_;
    std::vector<bool> switchDuringLegacy_;
};

}  // namespace testsupport
