#include "Kestrane/owner/SecretCheck.h"

#include <cmath>
#include <limits>

#include "Kestrane/owner/SecretAnswer.h"
#include "Kestrane/owner/SecretRecord.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Defaults.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

namespace {

platform::Defaults& defaults() { return platform::Defaults::standard(); }

const platform::Clock& clock() {
    if (platform::hasRuntime()) return platform::runtime().clock();
    static const platform::LiveClock live;
    return live;
}

double nowSince1970() { return platform::Date::now().since1970(); }
double uptime() { return static_cast<double>(clock().uptimeNanoseconds()) / 1e9; }

std::string key(std::string_view prefix, std::string_view suffix) { return std::string(prefix) + std::string(suffix); }

/// The lock after the n-th wrong try in a row: none before the 5th, then 30 s doubling up to 3600 s.
std::optional<double> lockLength(std::int64_t wrongTries) {
    if (wrongTries < 5) return std::nullopt;
    if (wrongTries >= 12) return 3600.0;
    return 30.0 * static_cast<double>(std::int64_t{1} << (wrongTries - 5));
}

SecretCheck check(const std::string& prefix, std::string_view candidate, std::string_view service) {
    if (auto locked = lockedCheck(prefix)) return *locked;
    return settleCheck(prefix, verifySecret(candidate, service, "owner", KeychainCalls::live()));
}

}  // namespace

std::optional<SecretCheck> lockedCheck(std::string_view prefix) {
    if (auto left = lockoutRemaining(prefix); left && *left > 0) return SecretCheck::locked(*left);
    return std::nullopt;
}

SecretCheck settleCheck(std::string_view prefix, SecretMatch match) {
    switch (match) {
        case SecretMatch::unreadable: return SecretCheck::unreadable();
        case SecretMatch::noRecord: return SecretCheck::noRecord();
        case SecretMatch::match: clearWrongTries(prefix); return SecretCheck::match();
        case SecretMatch::wrong: break;
    }
    auto& store = defaults();
    std::int64_t before = store.integerForKey(key(prefix, ".failures"));
    std::int64_t n = before < std::numeric_limits<std::int64_t>::max() ? before + 1 : before;
    store.setInteger(key(prefix, ".failures"), n);
    if (auto length = lockLength(n)) {
        store.setDouble(key(prefix, ".lockedUntil"), nowSince1970() + *length);
        store.setDouble(key(prefix, ".lockedUntilUptime"), uptime() + *length);
        store.setDouble(key(prefix, ".boot"), bootTime());
    }
    return SecretCheck::wrong();
}

SecretCheck checkPIN(const std::string& prefix, const std::string& pin) { return check(prefix, pin, "guard.pin"); }

SecretCheck checkAnswer(const std::string& prefix, const std::string& answer) {
    std::string candidate = normaliseAnswer(answer);
    SecretCheck result = check(prefix, candidate, "guard.answer");
    platform::secureWipe(candidate);
    return result;
}

std::optional<std::int64_t> lockoutRemaining(std::string_view prefix) {
    auto& store = defaults();
    double until = store.doubleForKey(key(prefix, ".lockedUntil"));
    if (!(until > 0)) return std::nullopt;
    double left = until - nowSince1970();
    if (std::fabs(store.doubleForKey(key(prefix, ".boot")) - bootTime()) < 2.0) {
        // Same boot: the uptime clock can't be set, so the lock lasts at least that long.
        double byUptime = store.doubleForKey(key(prefix, ".lockedUntilUptime")) - uptime();
        if (byUptime > left) left = byUptime;
    }
    left = std::ceil(left);
    if (!(left > 0)) return 0;
    // Beyond the 64-bit range only by editing the defaults: still a lock.
    if (left >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(left);
}

void clearWrongTries(std::string_view prefix) {
    auto& store = defaults();
    for (std::string_view suffix : {".failures", ".lockedUntil", ".lockedUntilUptime", ".boot"})
        store.removeObjectForKey(key(prefix, suffix));
}

double bootTime() {
    double seconds = clock().bootTimeSince1970();
    return seconds > 0 ? std::floor(seconds) : 0;
}

}  // namespace vestagon
