#pragma once
// The value types of the check-in watch: one queued check-in (AlertWatchOp), its route and the channels
// that carry it, the outcome of an answer, the reset told once with a beat, and what the watch remembers of
// a watched unlock. Plain values, used on the main actor.
//
// Stored form ("watch.outbox", "watch.events", "watch.reset"): compact JSON in which a date is a number of
// seconds since 2001-01-01T00:00:00Z, a UUID its upper-case text, bytes standard Base64, and an absent
// optional has no key. Reading is strict: a missing required key or a value of the wrong kind fails the
// whole record (and an outbox fails as a whole when one op does).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

enum class AlertWatchRoute { pending, pendingPhoto, extend, cancel, release, beat };

/// "pending", "pending-photo", "extend", "cancel", "release", "beat"; also the last path component.
std::string_view rawValue(AlertWatchRoute route);
std::optional<AlertWatchRoute> alertWatchRoute(std::string_view raw);
inline constexpr AlertWatchRoute allAlertWatchRoutes[] = {AlertWatchRoute::pending, AlertWatchRoute::pendingPhoto,
                                                          AlertWatchRoute::extend,  AlertWatchRoute::cancel,
                                                          AlertWatchRoute::release, AlertWatchRoute::beat};

/// The session that carries one copy of an op; its raw value is also that session's description.
enum class AlertWatchChannel { immediate, background };
std::string_view rawValue(AlertWatchChannel channel);
std::optional<AlertWatchChannel> alertWatchChannel(std::string_view raw);

enum class AlertWatchResult { done, retryLater, rejected };

/// One queued check-in.
struct AlertWatchOp {
    platform::UUID id = platform::UUID::random();
    AlertWatchRoute route = AlertWatchRoute::beat;
    std::optional<platform::UUID> eventID;
    std::optional<platform::Data> body;
    /// A file in the outbox folder that is the request body (a first photo).
    std::optional<std::string> file;
    platform::Date createdAt;
    std::int64_t attempts = 0;
    /// Set while the op is on its way.
    std::optional<platform::Date> sentAt;
    std::optional<platform::Date> notBefore;
    bool abandoned = false;
    bool cancelAsked = false;
    std::optional<double> repeatAfter;
    std::optional<platform::UUID> resetId;
    std::optional<bool> copied;
    std::optional<bool> aheadOfItsPending;
    /// A plain beat that tells again what the last one told (the heartbeat): in memory only, never written with
    /// the outbox, since a relaunch tells the service where things stand with a beat of its own.
    bool repeat = false;

    bool isPlainBeat() const { return route == AlertWatchRoute::beat && !eventID; }
    bool isWaiting() const { return !sentAt; }
    /// Waiting, not abandoned, and `notBefore` reached (or none).
    bool isDue(platform::Date now) const { return !sentAt && !abandoned && (!notBefore || *notBefore <= now); }
    /// The op's id (upper case), "|" and the attempt in decimal: one attempt of one op.
    std::string sendKey() const { return sendKeyOf(id, attempts); }
    static std::string sendKeyOf(const platform::UUID& id, std::int64_t attempt);

    platform::Json toJson() const;
    static std::optional<AlertWatchOp> fromJson(const platform::Json& value);

    bool operator==(const AlertWatchOp&) const = default;
};

/// A notice that local state was lost or reset, told once with a beat.
struct AlertWatchReset {
    std::string reason;
    platform::UUID id = platform::UUID::random();

    platform::Json toJson() const;
    static std::optional<AlertWatchReset> fromJson(const platform::Json& value);
    bool operator==(const AlertWatchReset&) const = default;
};

/// What the watch remembers of one watched unlock.
struct WatchedRecord {
    platform::Date at;
    bool photo = false;
    bool photoQueued = false;
    bool resolved = false;

    platform::Json toJson() const;
    static std::optional<WatchedRecord> fromJson(const platform::Json& value);
    bool operator==(const WatchedRecord&) const = default;
};

using WatchedMap = std::map<platform::UUID, WatchedRecord>;

/// "watch.events": an object from upper-case event id to record. None when the value does not decode as
/// a whole; an entry whose key is not a UUID (in either case) is skipped.
std::optional<WatchedMap> decodeWatched(const platform::Json& value);
platform::Json encodeWatched(const WatchedMap& watched);

/// A date as the stored records write it: seconds since 2001 as a JSON number.
platform::Json storedDate(platform::Date date);

}  // namespace vestagon
