#include "platform/foundation/DefaultsFileForm.h"

#include <cmath>
#include <limits>

namespace platform::defaultsfile {

namespace {

constexpr std::string_view kTags[] = {"$data", "$date", "$double", "$dict"};

bool looksTagged(const DefaultsValue::Dictionary& dict) {
    if (dict.size() != 1) return false;
    for (auto tag : kTags)
        if (dict.begin()->first == tag) return true;
    return false;
}

}  // namespace

bool nestsWithin(const DefaultsValue& value, int levels) {
    if (auto array = value.get<DefaultsValue::Array>()) {
        if (levels < 1) return false;
        return std::all_of(array->begin(), array->end(), [&](const auto& e) { return nestsWithin(e, levels - 1); });
    }
    if (auto dict = value.get<DefaultsValue::Dictionary>()) {
        // A dictionary that looks tagged is written one level deeper, inside {"$dict": ...}.
        int own = looksTagged(*dict) ? 2 : 1;
        if (levels < own) return false;
        return std::all_of(dict->begin(), dict->end(),
                           [&](const auto& e) { return nestsWithin(e.second, levels - own); });
    }
    return true;
}

// The file is read as a whole or kept aside: a value nested past the bound is damage, not a value to skip,
// since the decoder below recurses once per level.
std::optional<Json> parseSuiteFile(const Data& bytes, std::string* problem) {
    auto json = parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!json)
        *problem = "is not JSON";
    else if (!json->is_object())
        *problem = "is not a dictionary";
    // One level more than a value's bound: the file's own dictionary.
    else if (!platform::nestsWithin(*json, Defaults::maxNesting + 1))
        *problem = "nests deeper than " + std::to_string(Defaults::maxNesting) + " levels";
    else
        return json;
    return std::nullopt;
}

Json encode(const DefaultsValue& value) {
    if (auto b = value.get<bool>()) return *b;
    if (auto i = value.get<std::int64_t>()) return *i;
    if (auto d = value.get<double>()) {
        if (std::isfinite(*d)) return *d;
        return Json{{"$double", std::isnan(*d) ? "nan" : (*d > 0 ? "inf" : "-inf")}};
    }
    if (auto s = value.get<std::string>()) return *s;
    if (auto data = value.get<Data>()) return Json{{"$data", base64Encode(*data)}};
    if (auto date = value.get<Date>()) return Json{{"$date", date->secondsSince2001}};
    if (auto array = value.get<DefaultsValue::Array>()) {
        Json out = Json::array();
        for (const auto& element : *array) out.push_back(encode(element));
        return out;
    }
    const auto& dict = *value.get<DefaultsValue::Dictionary>();
    Json out = Json::object();
    for (const auto& [key, element] : dict) out[key] = encode(element);
    if (looksTagged(dict)) return Json{{"$dict", std::move(out)}};
    return out;
}

namespace {

std::optional<DefaultsValue> decodeDictionary(const Json& object) {
    DefaultsValue::Dictionary dict;
    for (const auto& [key, element] : object.items()) {
        auto value = decode(element);
        if (!value) return std::nullopt;
        dict.emplace(key, std::move(*value));
    }
    return DefaultsValue(std::move(dict));
}

}  // namespace

std::optional<DefaultsValue> decode(const Json& json) {
    switch (json.type()) {
        case Json::value_t::boolean: return DefaultsValue(json.get<bool>());
        case Json::value_t::number_integer: return DefaultsValue(json.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            auto u = json.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return DefaultsValue(static_cast<std::int64_t>(u));
            return DefaultsValue(static_cast<double>(u));
        }
        case Json::value_t::number_float: return DefaultsValue(json.get<double>());
        case Json::value_t::string: return DefaultsValue(json.get<std::string>());
        case Json::value_t::array: {
            DefaultsValue::Array array;
            for (const auto& element : json) {
                auto value = decode(element);
                if (!value) return std::nullopt;
                array.push_back(std::move(*value));
            }
            return DefaultsValue(std::move(array));
        }
        case Json::value_t::object: {
            if (json.size() == 1) {
                auto first = json.begin();
                const std::string& tag = first.key();
                const Json& inner = first.value();
                if (tag == "$data") {
                    if (!inner.is_string()) return std::nullopt;
                    auto bytes = base64Decode(inner.get<std::string>());
                    if (!bytes) return std::nullopt;
                    return DefaultsValue(std::move(*bytes));
                }
                if (tag == "$date") {
                    if (!inner.is_number()) return std::nullopt;
                    return DefaultsValue(Date{inner.get<double>()});
                }
                if (tag == "$double") {
                    auto text = inner.is_string() ? inner.get<std::string>() : "";
                    if (text == "nan") return DefaultsValue(std::numeric_limits<double>::quiet_NaN());
                    if (text == "inf") return DefaultsValue(std::numeric_limits<double>::infinity());
                    if (text == "-inf") return DefaultsValue(-std::numeric_limits<double>::infinity());
                    return std::nullopt;
                }
                if (tag == "$dict") {
                    if (!inner.is_object()) return std::nullopt;
                    return decodeDictionary(inner);
                }
            }
            return decodeDictionary(json);
        }
        default: return std::nullopt;
    }
}

}  // namespace platform::defaultsfile
