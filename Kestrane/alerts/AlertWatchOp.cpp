#include "Kestrane/alerts/AlertWatchOp.h"

namespace vestagon {

using platform::Json;
using platform::JsonState;

namespace {

constexpr std::pair<AlertWatchRoute, std::string_view> kRoutes[] = {
    {AlertWatchRoute::pending, "pending"}, {AlertWatchRoute::pendingPhoto, "pending-photo"},
    {AlertWatchRoute::extend, "extend"},   {AlertWatchRoute::cancel, "cancel"},
    {AlertWatchRoute::release, "release"}, {AlertWatchRoute::beat, "beat"},
};

// Strict readers for the stored records: a key may be missing (or null, for an optional), but a present
// value of the wrong kind fails the record.
struct Reader {
    const Json& object;
    bool failed = false;

    const Json* member(std::string_view key, bool required) {
        const Json* m = platform::findMember(object, key);
        if (!m || m->is_null()) {
            if (required) failed = true;
            return nullptr;
        }
        return m;
    }
    std::optional<platform::UUID> uuid(std::string_view key, bool required) {
        const Json* m = member(key, required);
        if (!m) return std::nullopt;
        auto id = m->is_string() ? platform::UUID::parse(m->get<std::string>()) : std::nullopt;
        if (!id) failed = true;
        return id;
    }
    std::optional<platform::Date> date(std::string_view key, bool required) {
        const Json* m = member(key, required);
        if (!m) return std::nullopt;
        auto seconds = platform::readDouble(*m);
        if (!seconds) failed = true;
        return seconds ? std::optional(platform::Date{*seconds}) : std::nullopt;
    }
    std::optional<bool> boolean(std::string_view key, bool required) {
        const Json* m = member(key, required);
        if (!m) return std::nullopt;
        if (!m->is_boolean()) failed = true;
        return m->is_boolean() ? std::optional(m->get<bool>()) : std::nullopt;
    }
    std::optional<std::int64_t> integer(std::string_view key, bool required) {
        const Json* m = member(key, required);
        if (!m) return std::nullopt;
        auto n = platform::readInt(*m);
        if (!n) failed = true;
        return n.value;
    }
    std::optional<double> number(std::string_view key) {
        const Json* m = member(key, false);
        if (!m) return std::nullopt;
        auto n = platform::readDouble(*m);
        if (!n) failed = true;
        return n.value;
    }
    std::optional<std::string> text(std::string_view key, bool required) {
        const Json* m = member(key, required);
        if (!m) return std::nullopt;
        if (!m->is_string()) failed = true;
        return m->is_string() ? std::optional(m->get<std::string>()) : std::nullopt;
    }
    std::optional<platform::Data> bytes(std::string_view key) {
        auto t = text(key, false);
        if (!t) return std::nullopt;
        auto data = platform::base64Decode(*t);
        if (!data) failed = true;
        return data;
    }
};

}  // namespace

std::string_view rawValue(AlertWatchRoute route) {
    for (const auto& [r, raw] : kRoutes)
        if (r == route) return raw;
    return "beat";
}

std::optional<AlertWatchRoute> alertWatchRoute(std::string_view raw) {
    for (const auto& [r, name] : kRoutes)
        if (name == raw) return r;
    return std::nullopt;
}

std::string_view rawValue(AlertWatchChannel channel) {
    return channel == AlertWatchChannel::immediate ? "immediate" : "background";
}

std::optional<AlertWatchChannel> alertWatchChannel(std::string_view raw) {
    if (raw == "immediate") return AlertWatchChannel::immediate;
    if (raw == "background") return AlertWatchChannel::background;
    return std::nullopt;
}

Json storedDate(platform::Date date) { return platform::jsonNumber(date.secondsSince2001); }

std::string AlertWatchOp::sendKeyOf(const platform::UUID& id, std::int64_t attempt) {
    return id.uuidString() + "|" + std::to_string(attempt);
}

Json AlertWatchOp::toJson() const {
    platform::JsonWriter out;
    out.add("id", id.uuidString()).add("route", rawValue(route));
    if (eventID) out.add("eventID", eventID->uuidString());
    if (body) out.add("body", platform::base64Encode(*body));
    out.add("file", file);
    out.add("createdAt", storedDate(createdAt)).add("attempts", attempts);
    if (sentAt) out.add("sentAt", storedDate(*sentAt));
    if (notBefore) out.add("notBefore", storedDate(*notBefore));
    out.add("abandoned", Json(abandoned)).add("cancelAsked", Json(cancelAsked));
    out.add("repeatAfter", repeatAfter);
    if (resetId) out.add("resetId", resetId->uuidString());
    if (copied) out.add("copied", Json(*copied));
    if (aheadOfItsPending) out.add("aheadOfItsPending", Json(*aheadOfItsPending));
    return std::move(out).json();
}

std::optional<AlertWatchOp> AlertWatchOp::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    Reader in{value};
    AlertWatchOp op;
    auto id = in.uuid("id", true);
    auto route = in.text("route", true);
    op.eventID = in.uuid("eventID", false);
    op.body = in.bytes("body");
    op.file = in.text("file", false);
    auto createdAt = in.date("createdAt", true);
    auto attempts = in.integer("attempts", true);
    op.sentAt = in.date("sentAt", false);
    op.notBefore = in.date("notBefore", false);
    auto abandoned = in.boolean("abandoned", true);
    auto cancelAsked = in.boolean("cancelAsked", true);
    op.repeatAfter = in.number("repeatAfter");
    op.resetId = in.uuid("resetId", false);
    op.copied = in.boolean("copied", false);
    op.aheadOfItsPending = in.boolean("aheadOfItsPending", false);
    auto r = route ? alertWatchRoute(*route) : std::nullopt;
    if (in.failed || !id || !r || !createdAt || !attempts || !abandoned || !cancelAsked) return std::nullopt;
    op.id = *id;
    op.route = *r;
    op.createdAt = *createdAt;
    op.attempts = *attempts;
    op.abandoned = *abandoned;
    op.cancelAsked = *cancelAsked;
    return op;
}

Json AlertWatchReset::toJson() const {
    platform::JsonWriter out;
    out.add("reason", reason).add("id", id.uuidString());
    return std::move(out).json();
}

std::optional<AlertWatchReset> AlertWatchReset::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    Reader in{value};
    auto reason = in.text("reason", true);
    auto id = in.uuid("id", true);
    if (in.failed || !reason || !id) return std::nullopt;
    return AlertWatchReset{*reason, *id};
}

Json WatchedRecord::toJson() const {
    platform::JsonWriter out;
    out.add("at", storedDate(at)).add("photo", Json(photo)).add("photoQueued", Json(photoQueued));
    out.add("resolved", Json(resolved));
    return std::move(out).json();
}

std::optional<WatchedRecord> WatchedRecord::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    Reader in{value};
    auto at = in.date("at", true);
    auto photo = in.boolean("photo", true);
    auto photoQueued = in.boolean("photoQueued", true);
    auto resolved = in.boolean("resolved", true);
    if (in.failed || !at || !photo || !photoQueued || !resolved) return std::nullopt;
    return WatchedRecord{*at, *photo, *photoQueued, *resolved};
}

std::optional<WatchedMap> decodeWatched(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    WatchedMap watched;
    for (const auto& [key, entry] : value.items()) {
        auto record = WatchedRecord::fromJson(entry);
        if (!record) return std::nullopt;
        // The same unlock written twice in different letter case keeps the first one read.
        if (auto id = platform::UUID::parse(key)) watched.emplace(*id, *record);
    }
    return watched;
}

Json encodeWatched(const WatchedMap& watched) {
    Json out = Json::object();
    for (const auto& [id, record] : watched) out[id.uuidString()] = record.toJson();
    return out;
}

}  // namespace vestagon
