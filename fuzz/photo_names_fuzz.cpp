// File names met in the photos, outbox and alert-body folders: which ones the program claims as its own.
#include <cstdlib>

#include "Kestrane/alerts/AlertBody.h"
#include "Kestrane/alerts/OutboxFiles.h"
#include "Kestrane/core/PhotoVault.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto name = fuzzing::text(data, size);
    (void)vestagon::PhotoVault::isUnlockFileName(name);
    (void)vestagon::isOutboxFileName(name);
    (void)vestagon::isAlertBodyName(name);
    // A name the vault writes is always one it claims.
    if (auto id = platform::UUID::parse(name.substr(0, 36)))
        if (!vestagon::PhotoVault::isUnlockFileName(vestagon::PhotoVault::photoName(*id, size))) std::abort();
    return 0;
}
