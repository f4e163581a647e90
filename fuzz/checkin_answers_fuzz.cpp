// Answers of the check-in service applied to a stored outbox: the first line holds the status, the attempt
// and whether the answer counts at once; the rest is the outbox.
#include <charconv>

#include "Kestrane/alerts/AlertWatchOutbox.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [head, body] = fuzzing::split(fuzzing::text(data, size));
    int status = 0;
    std::from_chars(head.data(), head.data() + head.size(), status);
    (void)vestagon::statusOutcome(status);
    (void)vestagon::retryDelay(static_cast<std::int64_t>(head.size()) * 1'000'000'007LL);
    auto json = platform::parseJson(body);
    if (!json) return 0;
    auto outbox = vestagon::AlertWatchOutbox::fromJson(*json);
    if (!outbox) return 0;
    auto now = platform::Date::fromSince2001(800'000'000);
    std::vector<platform::UUID> ids;
    for (const auto& op : outbox->ops) ids.push_back(op.id);
    for (const auto& id : ids) {
        std::int64_t attempt = outbox->markSent(id, now);
        (void)outbox->applyAnswer(id, attempt, status, now, head.size() % 2 == 0);
        (void)outbox->applyAnswer(id, attempt - 1, status, now, false);
        (void)outbox->nextWakeDate(now);
    }
    return 0;
}
