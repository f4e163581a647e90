// Reading, wording and storing the notices of the owner's other devices.
#include "Kestrane/account/OtherDeviceNotice.h"

#include <algorithm>
#include <array>

#include "Kestrane/account/ComputerDisplayName.h"
#include "Kestrane/account/WatchKind.h"
#include "platform/foundation/ISO8601.h"

namespace vestagon {

namespace {

// Besides the watched items' kinds.
constexpr std::array<std::string_view, 11> kinds = {"unlock",         "wrong-pin",  "wrong-answer", "lock-screen",
                                                    "wrong-password", "camera-off", "away-on",      "turned-on",
                                                    "turned-off",     "went-quiet", "reset"};

bool knownKind(std::string_view kind) {
    return isWatchKindOnWire(kind) || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

/// A string member, trimmed, at most `limit` characters; none when empty or not a string.
std::optional<std::string> payloadText(const platform::Json& object, std::string_view key, int limit) {
    auto text = platform::readString(object, key);
    if (!text) return std::nullopt;
    std::string trimmed = trimmingWhitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    return firstCharacters(trimmed, limit);
}

/// ISO 8601 with or without a fraction, ending in "Z" or an offset.
std::optional<platform::Date> internetDate(const std::string& text) { return platform::parseISO8601(text); }

}  // namespace

bool isUnlockKind(std::string_view kind) {
    return kind == "unlock" || kind == "wrong-pin" || kind == "wrong-answer" || kind == "lock-screen" ||
           isWatchKindOnWire(kind) || kind == "wrong-password";
}

bool isOtherDeviceNotice(const platform::Json& userInfo) {
    const platform::Json* part = platform::findMember(userInfo, "vestagon");
    return part && part->is_object() && platform::readString(*part, "kind").present();
}

std::optional<OtherDeviceNotice> OtherDeviceNotice::read(const platform::Json& userInfo, platform::Date received) {
    const platform::Json* part = platform::findMember(userInfo, "vestagon");
    if (!part || !part->is_object()) return std::nullopt;
    auto kind = platform::readString(*part, "kind");
    if (!kind || !knownKind(*kind)) return std::nullopt;
    OtherDeviceNotice n;
    n.kind = *kind;
    n.device = payloadText(*part, "device", 60);
    n.source = payloadText(*part, "source", 20);
    n.reason = payloadText(*part, "reason", 20);
    if (isUnlockKind(n.kind)) n.targetName = payloadText(*part, "targetName", 80);
    n.platform = platform::readString(*part, "platform").value;
    n.at = received;
    if (auto at = platform::readString(*part, "at"))
        if (auto date = internetDate(*at)) n.at = *date;
    if (const auto* minutes = platform::findMember(*part, "minutes"); minutes && minutes->is_number_integer())
        if (auto m = platform::readInt(*minutes); m && *m >= 1) n.minutes = *m;
    if (auto silenced = platform::readBool(*part, "silenced"); silenced && *silenced) n.silenced = true;
    return n;
}

std::string OtherDeviceNotice::id() const {
    return device.value_or("") + "|" + kind + "|" + targetName.value_or("") + "|" +
           platform::Json(at.since1970()).dump();
}

std::string openedWording(std::string_view kind, const std::optional<std::string>& targetName) {
    std::string name = targetName ? trimmingWhitespace(*targetName) : std::string();
    return itemWords(watchKindOnWire(kind).value_or(WatchKind::file), name);
}

std::string OtherDeviceNotice::sentence() const {
    std::string text;
    bool mayBeSilenced = true;
    if (kind == "wrong-pin") {
        text = "Someone got the Vestagon PIN wrong";
    } else if (kind == "wrong-answer") {
        text = "Someone got the secret answer wrong";
    } else if (kind == "lock-screen") {
        text = "Someone failed to unlock it";
    } else if (kind == "camera-off") {
        text = "Vestagon's camera access was switched off";
        mayBeSilenced = false;
    } else if (isWatchKindOnWire(kind)) {
        text = "Someone opened " + openedWording(kind, targetName);
    } else if (kind == "wrong-password") {
        text = "Someone typed a wrong password";
    } else if (kind == "away-on" || (kind == "turned-on" && source == "iphone-away")) {
        text = "Vestagon turned itself on, because your iPhone wasn't near it";
        mayBeSilenced = false;
    } else if (kind == "turned-on") {
        text = source == "schedule" ? "Vestagon turned itself on, as scheduled"
               : source == "remote" ? "Vestagon was turned on remotely"
                                    : "Vestagon was turned on";
        mayBeSilenced = false;
    } else if (kind == "turned-off") {
        text = "Vestagon was turned off";
        mayBeSilenced = false;
    } else if (kind == "went-quiet") {
        text = minutes ? "Vestagon went quiet: it hasn't checked in for about " + std::to_string(*minutes) + " minutes"
                       : "Vestagon went quiet: it has stopped checking in";
        mayBeSilenced = false;
    } else if (kind == "reset") {
        text = reason == "quit"         ? "Vestagon stopped while it was on"
               : reason == "wiped"      ? "Vestagon was reset while it was on"
               : reason == "login-item" ? "Vestagon no longer opens at login"
                                        : "Vestagon was reset";
        mayBeSilenced = false;
    } else {
        text = "Someone unlocked it";
    }
    if (mayBeSilenced && silenced == true) text += ", then Vestagon stopped responding";
    return text;
}

platform::Data encodeNotices(const std::vector<OtherDeviceNotice>& notices) {
    platform::Json list = platform::Json::array();
    for (const auto& n : notices) {
        platform::JsonWriter w;
        w.add("device", n.device).add("platform", n.platform).add("kind", n.kind).add("at", n.at.secondsSince2001);
        w.add("targetName", n.targetName).add("source", n.source).add("reason", n.reason);
        if (n.minutes) w.add("minutes", *n.minutes);
        if (n.silenced) w.add("silenced", platform::Json(*n.silenced));
        list.push_back(std::move(w).json());
    }
    return platform::dataFrom(platform::dump(list));
}

std::optional<std::vector<OtherDeviceNotice>> decodeNotices(const platform::Data& data) {
    auto json = platform::parseJson(platform::stringFrom(data));
    if (!json || !json->is_array()) return std::nullopt;
    std::vector<OtherDeviceNotice> notices;
    for (const auto& element : *json) {
        if (!element.is_object()) return std::nullopt;
        auto kind = platform::readString(element, "kind");
        auto at = platform::readDouble(element, "at");
        if (!kind || !at) return std::nullopt;
        OtherDeviceNotice n;
        n.kind = *kind;
        n.at = platform::Date::fromSince2001(*at);
        const std::pair<std::string_view, std::optional<std::string>*> texts[] = {{"device", &n.device},
                                                                                  {"platform", &n.platform},
                                                                                  {"targetName", &n.targetName},
                                                                                  {"source", &n.source},
                                                                                  {"reason", &n.reason}};
        for (const auto& [key, field] : texts) {
            auto read = platform::readString(element, key);
            if (read.wrongType()) return std::nullopt;
            *field = read.value;
        }
        auto minutes = platform::readInt(element, "minutes");
        auto silenced = platform::readBool(element, "silenced");
        if (minutes.wrongType() || silenced.wrongType()) return std::nullopt;
        n.minutes = minutes.value;
        n.silenced = silenced.value;
        notices.push_back(std::move(n));
    }
    return notices;
}

}  // namespace vestagon
