// A crash report the handler of an earlier run left, read into the facts the problem report shows.
#include "Kestrane/upkeep/CrashFacts.h"
#include "Kestrane/upkeep/CrashWatcher.h"
#include "fuzz/FuzzScratch.h"
#include "platform/system/CrashHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzzing::text(data, size);
    // A call-stack tree of its own, as a stored diagnostic may carry one.
    (void)vestagon::CrashFacts::topFrames(std::string(text), 8);
    (void)vestagon::CrashFacts::redact(std::string(text));
    auto report = platform::parseCrashReport(text);
    if (!report) return 0;
    for (auto frame : report->frames) (void)report->locate(frame);
    auto payload = vestagon::CrashWatcher::payloadOf(*report);
    auto now = platform::Date::fromSince2001(800'000'000);
    for (const auto& crash : payload.crashes) {
        auto facts = vestagon::CrashFacts::read(crash, payload.end, now);
        (void)vestagon::CrashFacts::topFrames(facts.callStack, 8);
    }
    return 0;
}
