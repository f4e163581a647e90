// The tolerant JSON readers every record is built on, and the service's problem answers read with them.
#include "Kestrane/vault/VaultProblems.h"
#include "fuzz/FuzzScratch.h"
#include "platform/foundation/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzzing::text(data, size);
    if (auto json = platform::parseJson(text)) {
        (void)platform::dump(*json);
        (void)platform::dumpSortedKeys(*json);
        (void)platform::readString(*json);
        (void)platform::readBool(*json);
        (void)platform::readInt(*json);
        (void)platform::readDouble(*json);
        (void)platform::readArray(*json);
        if (json->is_object()) {
            for (const auto& [key, value] : json->items()) {
                (void)platform::readString(*json, key);
                (void)platform::readBool(*json, key);
                (void)platform::readInt(*json, key);
                (void)platform::readDouble(*json, key);
            }
        }
    }
    platform::Data body(data, data + size);
    for (int status : {400, 403, 409, 422, 500}) (void)vestagon::VaultProblems::problemText(status, body, {});
    return 0;
}
