#include "platform/foundation/Json.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace platform {

namespace {

template <class T>
JsonRead<T> found(T value) {
    return JsonRead<T>{JsonState::present, std::move(value)};
}

template <class T>
JsonRead<T> notFound(const Json& value) {
    return JsonRead<T>{value.is_null() ? JsonState::null : JsonState::wrongType, std::nullopt};
}

template <class T>
JsonRead<T> member(const Json& object, std::string_view key, JsonRead<T> (*read)(const Json&)) {
    const Json* m = findMember(object, key);
    if (!m) return JsonRead<T>{};
    return read(*m);
}

// 2^63 and 2^64 as doubles: the first values that no longer fit.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

}  // namespace

const Json* findMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

JsonRead<std::string> readString(const Json& v) {
    if (v.is_string()) return found(v.get<std::string>());
    return notFound<std::string>(v);
}

JsonRead<bool> readBool(const Json& v) {
    if (v.is_boolean()) return found(v.get<bool>());
    return notFound<bool>(v);
}

JsonRead<std::int64_t> readInt(const Json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return found(static_cast<std::int64_t>(u));
    } else if (v.is_number_integer()) {
        return found(v.get<std::int64_t>());
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::trunc(d) == d && d >= -kTwo63 && d < kTwo63) return found(static_cast<std::int64_t>(d));
    }
    return notFound<std::int64_t>(v);
}

JsonRead<std::uint64_t> readUInt64(const Json& v) {
    if (v.is_number_unsigned()) return found(v.get<std::uint64_t>());
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i >= 0) return found(static_cast<std::uint64_t>(i));
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::trunc(d) == d && d >= 0 && d < kTwo64) return found(static_cast<std::uint64_t>(d));
    }
    return notFound<std::uint64_t>(v);
}

JsonRead<double> readDouble(const Json& v) {
    if (v.is_number()) return found(v.get<double>());
    return notFound<double>(v);
}

JsonRead<Json> readArray(const Json& v) {
    if (v.is_array()) return found(Json(v));
    return notFound<Json>(v);
}

JsonRead<Json> readObject(const Json& v) {
    if (v.is_object()) return found(Json(v));
    return notFound<Json>(v);
}

JsonRead<std::string> readString(const Json& o, std::string_view k) { return member<std::string>(o, k, readString); }
JsonRead<bool> readBool(const Json& o, std::string_view k) { return member<bool>(o, k, readBool); }
JsonRead<std::int64_t> readInt(const Json& o, std::string_view k) { return member<std::int64_t>(o, k, readInt); }
JsonRead<std::uint64_t> readUInt64(const Json& o, std::string_view k) {
    return member<std::uint64_t>(o, k, readUInt64);
}
JsonRead<double> readDouble(const Json& o, std::string_view k) { return member<double>(o, k, readDouble); }
JsonRead<Json> readArray(const Json& o, std::string_view k) { return member<Json>(o, k, readArray); }
JsonRead<Json> readObject(const Json& o, std::string_view k) { return member<Json>(o, k, readObject); }

Json jsonNumber(double value) {
    if (!std::isfinite(value)) return Json();
    if (std::trunc(value) == value && value >= -kTwo63 && value < kTwo63) {
        if (value == 0) return Json(std::int64_t{0});  // -0.0 too
        return Json(static_cast<std::int64_t>(value));
    }
    // nlohmann writes floating numbers with the shortest round-trip digits, independent of the locale.
    return Json(value);
}

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string dumpSortedKeys(const Json& value) {
    // nlohmann::json keeps object members in a sorted map.
    nlohmann::json sorted = nlohmann::json::parse(dump(value));
    return sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

/// The order-keeping object copies its members as it grows, one level of the stack per level of nesting:
/// a text nested deeper than this is refused before it is parsed. Nothing the program writes comes near it.
constexpr int maxParseDepth = 512;

bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxParseDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::atomic<ScopedJsonParseCount*> parseCount{nullptr};

}  // namespace

ScopedJsonParseCount::ScopedJsonParseCount() : owner_(std::this_thread::get_id()) { parseCount.store(this); }

ScopedJsonParseCount::~ScopedJsonParseCount() { parseCount.store(nullptr); }

void ScopedJsonParseCount::count() { ++(std::this_thread::get_id() == owner_ ? here_ : elsewhere_); }

std::optional<Json> parseJson(std::string_view text) {
    if (auto* counting = parseCount.load()) counting->count();
    if (nestsTooDeep(text)) return std::nullopt;
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

bool nestsWithin(const Json& value, int levels) {
    std::vector<std::pair<const Json*, int>> open{{&value, 0}};
    while (!open.empty()) {
        auto [json, depth] = open.back();
        open.pop_back();
        if (!json->is_structured()) continue;
        if (depth + 1 > levels) return false;
        for (const auto& element : *json) open.emplace_back(&element, depth + 1);
    }
    return true;
}

}  // namespace platform
