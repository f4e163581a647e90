#pragma once
// What the check-in watch sends: the text cleaner, the bodies of every route, the sequence numbers, the
// channel plan of an op, and the log name of an op. Pure functions; the watch fills in its state.
//
// Bodies are one JSON object with its keys sorted, UTF-8 (a stray byte becomes U+FFFD), identifiers as
// lower-case UUID texts and dates as ISO 8601 in UTC with whole seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/alerts/AlertWatchOp.h"
#include "Kestrane/alerts/AlertWatching.h"

namespace vestagon {

/// Drops control and format characters and the bidirectional marks, trims, keeps the first `limit`
/// user-perceived characters and trims blanks again. None when nothing is left (or no text came).
std::optional<std::string> cleanWatchText(const std::optional<std::string>& text, std::int64_t limit);

/// The kinds sent as they are (any other is sent as "unlock"), and those that name their target.
bool isPendingKind(std::string_view kind);
bool isTargetKind(std::string_view kind);

/// What every beat and pending check-in says about this computer.
struct WatchDevice {
    std::string deviceId;
    std::string name;      // cleaned here: 60 characters, "Mac" when nothing is left
    std::string timeZone;  // cut to 64 characters
};

struct BeatFields {
    bool on = false;
    bool sleeping = false;
    std::int64_t seq = 0;
    std::optional<std::string> reason;  // sent only with on false
    std::optional<AlertWatchReset> reset;
};

platform::Data beatBody(const WatchDevice& device, const BeatFields& beat);
platform::Data pendingBody(const WatchDevice& device, const WatchedUnlock& unlock, bool emailAlerts);
/// {"eventId"} for extend and cancel; {"eventId", "send": false} for release.
platform::Data eventBody(AlertWatchRoute route, const platform::UUID& eventID);

/// The next sequence number after `stored`: never lower than the seconds of `now` since 2026-01-01, never
/// below 0, and held at the largest integer rather than wrapping.
std::int64_t nextSeqAfter(std::int64_t stored, platform::Date now);

/// The channels that carry an op on its `attempt` (counted from 1).
std::vector<AlertWatchChannel> channelsFor(const AlertWatchOp& op, std::int64_t attempt);

/// The op's name in the log and its sequence number: the route's name, or for a beat "asleep", "on", its
/// reason or "off", with the body's "seq".
struct OpName {
    std::string name;
    std::int64_t seq = 0;
};
OpName describeOp(const AlertWatchOp& op);

}  // namespace vestagon
