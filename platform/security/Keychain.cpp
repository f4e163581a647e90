#include "platform/security/Keychain.h"

#include <atomic>

#include "platform/security/SecretServiceKeychain.h"

namespace platform {

namespace {
std::atomic<Keychain*> installed{nullptr};
}  // namespace

Keychain& keychain() {
    if (Keychain* k = installed.load()) return *k;
    // Never destroyed: the connection may still be in use by a worker while the program exits.
    static auto* live = new SecretServiceKeychain;
    return *live;
}

ScopedKeychain::ScopedKeychain(Keychain& keychain) : previous_(installed.exchange(&keychain)) {}

ScopedKeychain::~ScopedKeychain() { installed.store(previous_); }

}  // namespace platform
