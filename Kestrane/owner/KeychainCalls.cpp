// The live keychain calls and their prompt rule.
#include "Kestrane/owner/KeychainItem.h"

namespace vestagon {

namespace {

/// Takes "vestagon.asks" out of the query; true when it was the Bool true.
bool takeAsks(KeychainDictionary& query) {
    auto it = query.find(keychainAsksKey);
    if (it == query.end()) return false;
    const bool* asks = std::get_if<bool>(&it->second);
    bool result = asks && *asks;
    query.erase(it);
    return result;
}

// A legacy-keychain call that must not show a prompt: it runs with the legacy keychain's interaction
// switched off, and not at all while an asking read may be showing a prompt (the switch is process-wide).
template <class R, class F>
R underPromptRule(bool asks, const KeychainDictionary& query, const R& blocked, F call) {
    if (asks || platform::addressesDataProtection(query)) return call();
    std::lock_guard lock(interactionLock());
    if (askingReads() != 0) return blocked;
    auto interaction = platform::keychain().interactionSwitch();
    if (!interaction.get || !interaction.set) return call();
    bool saved = true;
    interaction.get(saved);
    interaction.set(false);
    struct Restore {
        platform::KeychainInteractionSwitch& interaction;
        bool saved;
        ~Restore() { interaction.set(saved); }
    } restore{interaction, saved};
    return call();
}

KeychainCalls makeLiveCalls() {
    KeychainCalls calls;
    calls.copy = [](const KeychainDictionary& given) {
        KeychainDictionary query = given;
        bool asks = takeAsks(query);
        query[std::string(platform::kSecReturnData)] = true;
        query[std::string(platform::kSecMatchLimit)] = std::string(platform::kSecMatchLimitOne);
        using Result = std::pair<OSStatus, std::optional<Data>>;
        return underPromptRule(asks, query, Result{platform::errSecInteractionNotAllowed, std::nullopt}, [&] {
            auto r = platform::keychain().copyMatching(query);
            return Result{r.status, std::move(r.data)};
        });
    };
    calls.update = [](const KeychainDictionary& given, const KeychainDictionary& attributes) {
        KeychainDictionary query = given;
        bool asks = takeAsks(query);
        return underPromptRule(asks, query, platform::errSecInteractionNotAllowed,
                               [&] { return platform::keychain().update(query, attributes); });
    };
    calls.add = [](const KeychainDictionary& given) {
        KeychainDictionary query = given;
        bool asks = takeAsks(query);
        return underPromptRule(asks, query, platform::errSecInteractionNotAllowed,
                               [&] { return platform::keychain().add(query); });
    };
    calls.remove = [](const KeychainDictionary& given) {
        KeychainDictionary query = given;
        bool asks = takeAsks(query);
        return underPromptRule(asks, query, platform::errSecInteractionNotAllowed,
                               [&] { return platform::keychain().deleteItems(query); });
    };
    return calls;
}

}  // namespace

const KeychainCalls& KeychainCalls::live() {
    static const KeychainCalls calls = makeLiveCalls();
    return calls;
}

}  // namespace vestagon
