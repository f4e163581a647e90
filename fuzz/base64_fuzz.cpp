// base64 and base64url texts from stored records and the service's answers.
#include <cstdlib>

#include "Kestrane/vault/RecipientKeys.h"
#include "fuzz/FuzzScratch.h"
#include "platform/foundation/Data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzzing::text(data, size);
    if (auto decoded = platform::base64Decode(text)) {
        if (platform::base64Decode(platform::base64Encode(*decoded)) != decoded) std::abort();
    }
    if (auto decoded = vestagon::VaultCrypto::base64URLDecode(text)) {
        if (vestagon::VaultCrypto::base64URLDecode(vestagon::VaultCrypto::base64URLEncode(*decoded)) != decoded)
            std::abort();
    }
    return 0;
}
