#include "shared/WidgetStatus.h"

#include <charconv>
#include <cmath>

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Json.h"

namespace vestagon {

namespace {

// A date as seconds since 2001: a whole number without a fraction, otherwise the shortest text that reads
// back as the same double.
void appendDate(std::string& out, platform::Date date) {
    double seconds = date.secondsSince2001;
    if (!std::isfinite(seconds)) seconds = 0;
    char buffer[64];
    std::to_chars_result written;
    if (std::trunc(seconds) == seconds && std::fabs(seconds) < 9.0e15)
        written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(seconds));
    else
        written = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    out.append(buffer, written.ptr);
}

const char* word(bool value) { return value ? "true" : "false"; }

// A present key that is null reads as missing.
const platform::Json* member(const platform::Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<platform::Date> dateOf(const platform::Json& value) {
    if (!value.is_number()) return std::nullopt;
    double seconds = value.get<double>();
    if (!std::isfinite(seconds)) return std::nullopt;
    return platform::Date::fromSince2001(seconds);
}

}  // namespace

std::string WidgetStatus::json() const {
    std::string out = "{\"isOn\":";
    out += word(isOn);
    out += ",\"lockdown\":";
    out += word(lockdown);
    if (since) {
        out += ",\"since\":";
        appendDate(out, *since);
    }
    out += ",\"leftApp\":";
    out += word(leftApp);
    out += ",\"othersCount\":";
    out += std::to_string(othersCount);
    out += ",\"recent\":[";
    for (std::size_t i = 0; i < recent.size(); ++i) {
        if (i) out += ',';
        appendDate(out, recent[i]);
    }
    out += "]}";
    return out;
}

std::optional<WidgetStatus> WidgetStatus::fromJSON(std::string_view text) {
    auto parsed = platform::parseJson(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto& object = *parsed;
    WidgetStatus status;
    for (auto [name, field] : {std::pair{"isOn", &status.isOn}, std::pair{"lockdown", &status.lockdown},
                               std::pair{"leftApp", &status.leftApp}}) {
        if (auto value = member(object, name)) {
            if (!value->is_boolean()) return std::nullopt;
            *field = value->get<bool>();
        }
    }
    if (auto value = member(object, "since")) {
        auto date = dateOf(*value);
        if (!date) return std::nullopt;
        status.since = date;
    }
    if (auto value = member(object, "othersCount")) {
        if (value->is_number_integer()) {
            auto n = value->get<long long>();
            if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
            status.othersCount = static_cast<int>(n);
        } else if (value->is_number_float() && std::trunc(value->get<double>()) == value->get<double>() &&
                   std::fabs(value->get<double>()) <= INT32_MAX) {
            status.othersCount = static_cast<int>(value->get<double>());
        } else {
            return std::nullopt;
        }
    }
    if (auto value = member(object, "recent")) {
        if (!value->is_array()) return std::nullopt;
        for (const auto& element : *value) {
            auto date = dateOf(element);
            if (!date) return std::nullopt;
            status.recent.push_back(*date);
        }
    }
    return status;
}

WidgetStatus WidgetStatus::load() { return load(platform::Defaults::suite(platform::Defaults::appGroupSuiteName)); }

WidgetStatus WidgetStatus::load(const std::shared_ptr<platform::Defaults>& suite) {
    if (!suite) return {};
    auto data = suite->dataForKey(key);
    if (!data) return {};
    return fromJSON(platform::stringFrom(*data)).value_or(WidgetStatus{});
}

bool WidgetStatus::save() const { return save(platform::Defaults::suite(platform::Defaults::appGroupSuiteName)); }

bool WidgetStatus::save(const std::shared_ptr<platform::Defaults>& suite) const {
    if (!suite) return false;
    return suite->setData(key, platform::dataFrom(json()));
}

std::string unconfirmedUnlocksWords(long long count) {
    if (count == 1) return "1 unconfirmed unlock";
    return std::to_string(count) + " unconfirmed unlocks";
}

}  // namespace vestagon
