// The check-in watch's stored outbox, watched unlocks and pending reset, and the upload task descriptions
// a background session hands back after a relaunch.
#include <cstdlib>

#include "Kestrane/alerts/AlertBody.h"
#include "Kestrane/alerts/AlertWatchOutbox.h"
#include "Kestrane/alerts/OutboxFiles.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzzing::text(data, size);
    (void)vestagon::parseTaskDescription(std::string(text));
    (void)vestagon::parseAlertTaskDescription(std::string(text));
    auto json = platform::parseJson(text);
    if (!json) return 0;
    if (auto watched = vestagon::decodeWatched(*json)) {
        auto once = platform::dump(vestagon::encodeWatched(*watched));
        auto again = vestagon::decodeWatched(vestagon::encodeWatched(*watched));
        if (!again || platform::dump(vestagon::encodeWatched(*again)) != once) std::abort();
    }
    (void)vestagon::AlertWatchReset::fromJson(*json);
    auto outbox = vestagon::AlertWatchOutbox::fromJson(*json);
    if (!outbox) return 0;
    const auto now = platform::Date::fromSince2001(800'000'000);
    (void)outbox->due(now);
    (void)outbox->nextWakeDate(now);
    (void)outbox->hurryList();
    (void)outbox->cancelsAndReleasesWaiting();
    (void)outbox->latestBeat();
    (void)outbox->resetAfterRelaunch({});
    (void)outbox->abandonedToCancel(now, true);
    (void)outbox->dropStaleOps(now);
    auto once = platform::dump(outbox->toJson());
    auto again = vestagon::AlertWatchOutbox::fromJson(outbox->toJson());
    if (!again || platform::dump(again->toJson()) != once) std::abort();
    return 0;
}
