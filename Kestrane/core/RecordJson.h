#pragma once
// Readers and writers shared by the records kept in state.json: dates as ISO 8601 texts, identifiers as
// UUID texts, enumerations as their text values, lists of names.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/ISO8601.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UUID.h"

namespace vestagon::records {

using platform::Json;
using platform::JsonRead;
using platform::JsonState;

template <class T>
JsonRead<T> present(T value) {
    return JsonRead<T>{JsonState::present, std::move(value)};
}

template <class T, class U>
JsonRead<T> failed(const JsonRead<U>& read) {
    return JsonRead<T>{read.present() ? JsonState::wrongType : read.state, std::nullopt};
}

/// A member that is missing reads as missing, null as null; anything else runs `read` on it, whose
/// none means a wrong type.
template <class T, class F>
JsonRead<T> readMember(const Json& object, std::string_view key, F read) {
    const Json* member = platform::findMember(object, key);
    if (!member) return {};
    if (member->is_null()) return JsonRead<T>{JsonState::null, std::nullopt};
    std::optional<T> value = read(*member);
    if (!value) return JsonRead<T>{JsonState::wrongType, std::nullopt};
    return present(std::move(*value));
}

std::optional<platform::Date> dateFrom(const Json& value);
std::optional<platform::UUID> uuidFrom(const Json& value);
/// Every element a text, or none.
std::optional<std::vector<std::string>> stringsFrom(const Json& value);

inline JsonRead<platform::Date> readDate(const Json& object, std::string_view key) {
    return readMember<platform::Date>(object, key, dateFrom);
}
inline JsonRead<platform::UUID> readUUID(const Json& object, std::string_view key) {
    return readMember<platform::UUID>(object, key, uuidFrom);
}
inline JsonRead<std::vector<std::string>> readStrings(const Json& object, std::string_view key) {
    return readMember<std::vector<std::string>>(object, key, stringsFrom);
}

inline Json dateJson(platform::Date date) { return Json(platform::iso8601(date)); }
inline Json uuidJson(const platform::UUID& id) { return Json(id.uuidString()); }
Json stringsJson(const std::vector<std::string>& names);

/// An enumeration's text values, in case order.
template <class E, std::size_t N>
struct EnumTexts {
    std::array<std::pair<E, std::string_view>, N> cases;

    std::string_view text(E value) const {
        for (const auto& [c, t] : cases)
            if (c == value) return t;
        return {};
    }
    /// Exact, case-sensitive match of a text.
    std::optional<E> value(std::string_view text) const {
        for (const auto& [c, t] : cases)
            if (t == text) return c;
        return std::nullopt;
    }
    std::optional<E> fromJson(const Json& json) const {
        if (!json.is_string()) return std::nullopt;
        return value(std::string_view(json.get_ref<const std::string&>()));
    }
    JsonRead<E> read(const Json& object, std::string_view key) const {
        return readMember<E>(object, key, [this](const Json& v) { return fromJson(v); });
    }
};

/// Mixes one more hash into a running seed.
inline void mixHash(std::size_t& seed, std::size_t hash) {
    seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace vestagon::records
