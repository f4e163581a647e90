// A defaults suite's file as another process or an earlier build may have left it.
#include "fuzz/FuzzScratch.h"
#include "platform/foundation/Defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto folder = fuzzing::freshFolder("defaults");
    auto file = folder / "suite.json";
    fuzzing::writeInput(file, data, size);
    auto suite = platform::Defaults::atPath(file);
    auto all = suite->dictionaryRepresentation();
    for (const auto& [key, value] : all) {
        (void)suite->boolForKey(key);
        (void)suite->integerForKey(key);
        (void)suite->doubleForKey(key);
        (void)suite->stringForKey(key);
        (void)suite->dataForKey(key);
        (void)suite->dateForKey(key);
        (void)suite->stringArrayForKey(key);
        (void)suite->dictionaryForKey(key);
    }
    (void)suite->readWhole();
    return 0;
}
