#include "tests/support/FakeKeychain.h"

using namespace platform;

namespace testsupport {

namespace {

FakeKeychain::Store storeOf(const KeychainDictionary& query) {
    return addressesDataProtection(query) ? FakeKeychain::dataProtection : FakeKeychain::legacy;
}

const char* callName(FakeKeychain::Call call) {
    switch (call) {
        case FakeKeychain::Call::copy: return "copy";
        case FakeKeychain::Call::update: return "update";
        case FakeKeychain::Call::add: return "add";
        case FakeKeychain::Call::remove: return "delete";
    }
    return "?";
}

}  // namespace

void FakeKeychain::put(Store store, const std::string& service, const std::string& account, Data data,
                       std::string accessible) {
    std::lock_guard lock(mutex_);
    items_[{store, service, account}] = Item{std::move(data), std::move(accessible)};
}

std::optional<FakeKeychain::Item> FakeKeychain::item(Store store, const std::string& service,
                                                     const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find({store, service, account});
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

std::optional<Data> FakeKeychain::bytes(Store store, const std::string& service, const std::string& account) const {
    auto found = item(store, service, account);
    if (!found) return std::nullopt;
    return found->data;
}

std::size_t FakeKeychain::count(Store store) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [key, value] : items_) n += std::get<0>(key) == store ? 1 : 0;
    return n;
}

void FakeKeychain::script(Call call, Store store, OSStatus status) {
    std::lock_guard lock(mutex_);
    scripts_[{call, store}].push_back(status);
}

void FakeKeychain::setDuring(std::function<void(Call, Store)> during) {
    std::lock_guard lock(mutex_);
    during_ = std::move(during);
}

std::vector<FakeKeychain::Record> FakeKeychain::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> FakeKeychain::log() const {
    std::vector<std::string> out;
    for (const auto& r : records()) {
        std::string line = std::string(callName(r.call)) + (r.store == dataProtection ? " dp " : " legacy ") +
                           stringValue(r.query, kSecAttrService).value_or("") + "/" +
                           stringValue(r.query, kSecAttrAccount).value_or("*") + " " + std::to_string(r.status);
        out.push_back(std::move(line));
    }
    return out;
}

void FakeKeychain::clearRecords() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

void FakeKeychain::setSwitchFunctions(bool hasGet, bool hasSet) {
    std::lock_guard lock(mutex_);
    hasGet_ = hasGet;
    hasSet_ = hasSet;
}

bool FakeKeychain::interactionAllowed() const {
    std::lock_guard lock(mutex_);
    return allowed_;
}

void FakeKeychain::setInteractionAllowed(bool allowed) {
    std::lock_guard lock(mutex_);
    allowed_ = allowed;
}

std::vector<bool> FakeKeychain::switchHistory() const {
    std::lock_guard lock(mutex_);
    return switchHistory_;
}

std::vector<bool> FakeKeychain::switchDuringLegacyCalls() const {
    std::lock_guard lock(mutex_);
    return switchDuringLegacy_;
}

KeychainInteractionSwitch FakeKeychain::interactionSwitch() {
    std::lock_guard lock(mutex_);
    KeychainInteractionSwitch s;
    if (hasGet_)
        s.get = [this](bool& allowed) {
            std::lock_guard inner(mutex_);
            allowed = allowed_;
            return errSecSuccess;
        };
    if (hasSet_)
        s.set = [this](bool allowed) {
            std::lock_guard inner(mutex_);
            allowed_ = allowed;
            switchHistory_.push_back(allowed);
            return errSecSuccess;
        };
    return s;
}

std::vector<FakeKeychain::Key> FakeKeychain::matches(Store store, const KeychainDictionary& query) const {
    auto service = stringValue(query, kSecAttrService);
    auto account = stringValue(query, kSecAttrAccount);
    std::vector<Key> out;
    if (!service) return out;
    for (const auto& [key, value] : items_)
        if (std::get<0>(key) == store && std::get<1>(key) == *service && (!account || std::get<2>(key) == *account))
            out.push_back(key);
    return out;
}

OSStatus FakeKeychain::perform(Call call, const KeychainDictionary& query, const KeychainDictionary& attributes,
                               const std::function<OSStatus(Store)>& act) {
    Store store = storeOf(query);
    std::function<void(Call, Store)> during;
    {
        std::lock_guard lock(mutex_);
        during = during_;
    }
    if (during) during(call, store);
    std::lock_guard lock(mutex_);
    if (store == legacy) switchDuringLegacy_.push_back(allowed_);
    OSStatus status;
    auto& queue = scripts_[{call, store}];
    if (!queue.empty()) {
        status = queue.front();
        queue.pop_front();
    } else {
        status = act(store);
    }
    records_.push_back(Record{call, store, query, attributes, status});
    return status;
}

KeychainCopyResult FakeKeychain::copyMatching(const KeychainDictionary& query) {
    std::optional<Data> data;
    OSStatus status = perform(Call::copy, query, {}, [&](Store store) {
        auto found = matches(store, query);
        if (found.empty()) return errSecItemNotFound;
        if (boolValue(query, kSecReturnData) == true) data = items_.at(found.front()).data;
        return errSecSuccess;
    });
    if (status != errSecSuccess) data.reset();
    return {status, std::move(data)};
}

OSStatus FakeKeychain::update(const KeychainDictionary& query, const KeychainDictionary& attributes) {
    return perform(Call::update, query, attributes, [&](Store store) {
        auto found = matches(store, query);
        if (found.empty()) return errSecItemNotFound;
        for (const auto& key : found) {
            if (const Data* data = dataValue(attributes, kSecValueData)) items_[key].data = *data;
            if (auto accessible = stringValue(attributes, kSecAttrAccessible)) items_[key].accessible = *accessible;
        }
        return errSecSuccess;
    });
}

OSStatus FakeKeychain::add(const KeychainDictionary& attributes) {
    return perform(Call::add, attributes, {}, [&](Store store) {
        auto service = stringValue(attributes, kSecAttrService);
        const Data* data = dataValue(attributes, kSecValueData);
        if (!service || !data) return errSecParam;
        if (!matches(store, attributes).empty()) return errSecDuplicateItem;
        items_[{store, *service, stringValue(attributes, kSecAttrAccount).value_or("")}] = Item{
            *data, stringValue(attributes, kSecAttrAccessible).value_or("")};
        return errSecSuccess;
    });
}

OSStatus FakeKeychain::deleteItems(const KeychainDictionary& query) {
    return perform(Call::remove, query, {}, [&](Store store) {
        auto found = matches(store, query);
        if (found.empty()) return errSecItemNotFound;
        for (const auto& key : found) items_.erase(key);
        return errSecSuccess;
    });
}

}  // namespace testsupport
