// The move of an owner-proof or account item from the legacy keychain: the legacy bytes, the partner item
// already moved, and the legacy question are outside input; the keychain is an in-memory one.
#include <map>
#include <tuple>

#include "Kestrane/owner/KeychainMove.h"
#include "fuzz/FuzzScratch.h"

namespace {

using platform::KeychainDictionary;
using Key = std::tuple<bool, std::string, std::string>;
std::map<Key, vestagon::Data> items;

Key keyOf(const KeychainDictionary& query) {
    return {platform::addressesDataProtection(query),
            platform::stringValue(query, platform::kSecAttrService).value_or(""),
            platform::stringValue(query, platform::kSecAttrAccount).value_or("")};
}

const vestagon::KeychainCalls& calls() {
    static const vestagon::KeychainCalls made{
        [](const KeychainDictionary& query) -> std::pair<platform::OSStatus, std::optional<vestagon::Data>> {
            auto it = items.find(keyOf(query));
            if (it == items.end()) return {platform::errSecItemNotFound, std::nullopt};
            return {platform::errSecSuccess, it->second};
        },
        [](const KeychainDictionary& query, const KeychainDictionary& attributes) -> platform::OSStatus {
            auto it = items.find(keyOf(query));
            if (it == items.end()) return platform::errSecItemNotFound;
            if (const auto* bytes = platform::dataValue(attributes, platform::kSecValueData)) it->second = *bytes;
            return platform::errSecSuccess;
        },
        [](const KeychainDictionary& attributes) -> platform::OSStatus {
            const auto* bytes = platform::dataValue(attributes, platform::kSecValueData);
            if (!bytes) return platform::errSecParam;
            return items.emplace(keyOf(attributes), *bytes).second ? platform::errSecSuccess
                                                                   : platform::errSecDuplicateItem;
        },
        [](const KeychainDictionary& query) -> platform::OSStatus {
            return items.erase(keyOf(query)) ? platform::errSecSuccess : platform::errSecItemNotFound;
        },
    };
    return made;
}

vestagon::Data dataOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::scratch();
    if (size < 2) return 0;
    const auto& row = vestagon::knownKeychainItems[data[0] % vestagon::knownKeychainItems.size()];
    const bool partnerHere = data[1] & 1;
    auto [legacy, rest] = fuzzing::split(fuzzing::text(data + 2, size - 2));
    auto [partner, question] = fuzzing::split(rest);

    items.clear();
    items[{false, std::string(row.service), std::string(row.account)}] = dataOf(legacy);
    items[{false, "guard.answer", "question"}] = dataOf(question);
    if (partnerHere) {
        std::string partnerAccount = row.account == "owner" ? "question" : "owner";
        items[{true, std::string(row.service), partnerAccount}] = dataOf(partner);
    }
    (void)vestagon::readKeychainItem(row.service, row.account, row.accessible, calls());
    return 0;
}
