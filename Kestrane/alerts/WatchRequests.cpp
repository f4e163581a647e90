#include "Kestrane/alerts/WatchRequests.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Kestrane/account/WatchKind.h"
#include "platform/foundation/ISO8601.h"
#include "platform/foundation/UnicodeText.h"

namespace vestagon {

using platform::Json;

namespace {

constexpr std::array<UChar32, 15> kDropped = {0x200E, 0x200F, 0x061C, 0xFEFF, 0x2028, 0x2029, 0x202A, 0x202B,
                                              0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
// Besides the watched items' kinds.
constexpr std::string_view kPendingKinds[] = {"unlock", "wrong-pin", "wrong-answer", "lock-screen", "wrong-password"};
// 2026-01-01T00:00:00Z in seconds since 1970.
constexpr double kSeqEpoch1970 = 1767225600;

using platform::unicode;
using platform::utf8;

bool isBlank(UChar32 c, bool newlines) {
    if (!newlines && (c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029))
        return false;
    return u_isUWhiteSpace(c);
}

icu::UnicodeString trimmed(const icu::UnicodeString& text, bool newlines) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && isBlank(text.char32At(start), newlines)) start = text.moveIndex32(start, 1);
    while (end > start) {
        int32_t before = text.moveIndex32(end, -1);
        if (!isBlank(text.char32At(before), newlines)) break;
        end = before;
    }
    return icu::UnicodeString(text, start, end - start);
}

/// The first `limit` user-perceived characters.
icu::UnicodeString prefix(const icu::UnicodeString& text, std::int64_t limit) {
    if (limit <= 0) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return text;
    characters->setText(text);
    std::int64_t count = 0;
    int32_t boundary = characters->first();
    for (int32_t next = characters->next(); next != icu::BreakIterator::DONE; next = characters->next()) {
        if (++count > limit) break;
        boundary = next;
    }
    return icu::UnicodeString(text, 0, boundary);
}

platform::Data bodyOf(const Json& object) {
    // Sorted keys, "/" left as it is, invalid UTF-8 already replaced by the text functions.
    return platform::dataFrom(platform::dumpSortedKeys(object));
}

std::string deviceName(const std::string& name) { return cleanWatchText(name, 60).value_or("Mac"); }

std::string zone(const std::string& timeZone) { return utf8(prefix(unicode(timeZone), 64)); }

}  // namespace

std::optional<std::string> cleanWatchText(const std::optional<std::string>& text, std::int64_t limit) {
    if (!text) return std::nullopt;
    icu::UnicodeString input = unicode(*text);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < input.length(); i = input.moveIndex32(i, 1)) {
        UChar32 c = input.char32At(i);
        auto type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) continue;
        if (std::find(kDropped.begin(), kDropped.end(), c) != kDropped.end()) continue;
        kept.append(c);
    }
    icu::UnicodeString out = trimmed(prefix(trimmed(kept, true), limit), false);
    if (out.isEmpty()) return std::nullopt;
    return utf8(out);
}

bool isPendingKind(std::string_view kind) {
    return isWatchKindOnWire(kind) ||
           std::find(std::begin(kPendingKinds), std::end(kPendingKinds), kind) != std::end(kPendingKinds);
}

bool isTargetKind(std::string_view kind) { return isWatchKindOnWire(kind); }

platform::Data beatBody(const WatchDevice& device, const BeatFields& beat) {
    Json body = Json::object();
    body["deviceId"] = utf8(unicode(device.deviceId));
    body["device"] = deviceName(device.name);
    body["platform"] = "macos";
    body["on"] = beat.on;
    body["sleeping"] = beat.on && beat.sleeping;
    body["timeZone"] = zone(device.timeZone);
    body["seq"] = beat.seq;
    if (!beat.on && beat.reason) body["reason"] = utf8(unicode(*beat.reason));
    if (beat.reset) {
        body["reset"] = utf8(unicode(beat.reset->reason));
        body["resetId"] = beat.reset->id.lowercased();
    }
    return bodyOf(body);
}

platform::Data pendingBody(const WatchDevice& device, const WatchedUnlock& unlock, bool emailAlerts) {
    const std::string kind = isPendingKind(unlock.kind) ? unlock.kind : "unlock";
    Json body = Json::object();
    body["eventId"] = unlock.eventID.lowercased();
    body["deviceId"] = utf8(unicode(device.deviceId));
    body["device"] = deviceName(device.name);
    body["platform"] = "macos";
    body["at"] = platform::iso8601(unlock.at);
    body["timeZone"] = zone(device.timeZone);
    body["kind"] = kind;
    body["wrongPINs"] = std::clamp<std::int64_t>(unlock.wrongPINs, 0, 99);
    body["emailAlerts"] = emailAlerts;
    if (auto place = cleanWatchText(unlock.place, 80)) body["place"] = *place;
    if (isTargetKind(kind))
        if (auto target = cleanWatchText(unlock.targetName, 80)) body["targetName"] = *target;
    return bodyOf(body);
}

platform::Data eventBody(AlertWatchRoute route, const platform::UUID& eventID) {
    Json body = Json::object();
    body["eventId"] = eventID.lowercased();
    if (route == AlertWatchRoute::release) body["send"] = false;
    return bodyOf(body);
}

std::int64_t nextSeqAfter(std::int64_t stored, platform::Date now) {
    double clock = std::trunc(now.since1970()) - kSeqEpoch1970;
    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    std::int64_t fromClock = 0;
    if (std::isfinite(clock)) fromClock = clock >= 9.2e18 ? top : clock <= 0 ? 0 : static_cast<std::int64_t>(clock);
    std::int64_t next = stored >= top ? top : stored + 1;
    return std::max<std::int64_t>({next, fromClock, 0});
}

std::vector<AlertWatchChannel> channelsFor(const AlertWatchOp& op, std::int64_t attempt) {
    using C = AlertWatchChannel;
    switch (op.route) {
        case AlertWatchRoute::extend:
        case AlertWatchRoute::cancel:
        case AlertWatchRoute::release: return {C::immediate, C::background};
        case AlertWatchRoute::pending:
        case AlertWatchRoute::pendingPhoto: return {C::background};
        case AlertWatchRoute::beat:
            if (op.copied.value_or(false)) return {C::immediate, C::background};
            return attempt <= 1 ? std::vector{C::immediate} : std::vector{C::background};
    }
    return {C::background};
}

OpName describeOp(const AlertWatchOp& op) {
    if (op.route != AlertWatchRoute::beat) return {std::string(rawValue(op.route)), 0};
    Json body = Json::object();
    if (op.body)
        if (auto parsed = platform::parseJson(platform::stringFrom(*op.body)); parsed && parsed->is_object())
            body = *parsed;
    bool on = platform::readBool(body, "on").valueOr(false);
    bool sleeping = platform::readBool(body, "sleeping").valueOr(false);
    auto reason = platform::readString(body, "reason");
    std::int64_t seq = platform::readInt(body, "seq").valueOr(0);
    std::string name = on && sleeping ? "asleep" : on ? "on" : reason ? *reason : "off";
    return {name, seq};
}

}  // namespace vestagon
