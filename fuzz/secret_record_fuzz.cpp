// The stored PIN and answer records compared with a typed secret; the current form's 210,000 rounds make
// that case slow, so the candidate is tried against it only now and then.
#include "Kestrane/owner/SecretRecord.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [candidate, record] = fuzzing::split(fuzzing::text(data, size));
    vestagon::Data bytes(record.begin(), record.end());
    if (bytes.size() == vestagon::secretRecordSize && (size % 16) != 0) return 0;
    (void)vestagon::recordMatches(candidate, bytes);
    return 0;
}
