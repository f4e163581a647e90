// The service's key answer (and its cached copy), and the recipient keys it carries.
#include <cstdlib>

#include "Kestrane/vault/RecipientKeys.h"
#include "Kestrane/vault/VaultCryptoFailure.h"
#include "Kestrane/vault/WebVaultKeys.h"
#include "fuzz/FuzzScratch.h"

namespace {

void tryKey(const std::string& publicKey) {
    auto bytes = vestagon::VaultCrypto::base64URLDecode(publicKey);
    if (!bytes) return;
    (void)vestagon::VaultCrypto::keyID(*bytes);
    (void)vestagon::VaultCrypto::orgID(*bytes);
    try {
        (void)vestagon::VaultCrypto::recipientKey(*bytes);
    } catch (const vestagon::VaultCrypto::Error&) {
    } catch (const platform::crypto::CryptoError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzzing::text(data, size);
    tryKey(std::string(text));
    auto keys = vestagon::WebVaultKeys::read(text);
    if (!keys) return 0;
    (void)keys->isConsistent();
    if (keys->vault) tryKey(keys->vault->publicKey);
    for (const auto& org : keys->orgs) tryKey(org.publicKey);
    std::string once = keys->json();
    auto again = vestagon::WebVaultKeys::read(once);
    if (!again || again->json() != once) std::abort();
    return 0;
}
