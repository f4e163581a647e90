// Reading defaults, with the conversions the platform's readers made.
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/foundation/Defaults.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string_view trimmedStart(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    return text;
}

std::int64_t integerFromText(std::string_view text) {
    text = trimmedStart(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        return !text.empty() && text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                                    : std::numeric_limits<std::int64_t>::max();
    return ec == std::errc() ? value : 0;
}

double doubleFromText(std::string_view text) {
    text = trimmedStart(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? value : 0;
}

std::int64_t integerFromDouble(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (d < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// ---- reading -------------------------------------------------------------------------------------------

std::optional<DefaultsValue> Defaults::lookup(std::string_view key) const {
    auto* self = const_cast<Defaults*>(this);  // a read may pick up another program's change first
    std::lock_guard lock(mutex_);
    if (dirty_) {
        self->refreshLocked();
        if (!pending_.empty()) self->postPendingLocked();
    }
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<DefaultsValue> Defaults::objectForKey(std::string_view key) const { return lookup(key); }

bool Defaults::boolForKey(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return false;
    if (auto b = value->get<bool>()) return *b;
    if (auto i = value->get<std::int64_t>()) return *i != 0;
    if (auto d = value->get<double>()) return *d != 0;
    if (auto s = value->get<std::string>()) {
        if (equalsIgnoringCase(*s, "yes") || equalsIgnoringCase(*s, "true")) return true;
        return integerFromText(*s) != 0;
    }
    return false;
}

std::int64_t Defaults::integerForKey(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return 0;
    if (auto b = value->get<bool>()) return *b ? 1 : 0;
    if (auto i = value->get<std::int64_t>()) return *i;
    if (auto d = value->get<double>()) return integerFromDouble(*d);
    if (auto s = value->get<std::string>()) return integerFromText(*s);
    return 0;
}

double Defaults::doubleForKey(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return 0;
    if (auto b = value->get<bool>()) return *b ? 1 : 0;
    if (auto i = value->get<std::int64_t>()) return static_cast<double>(*i);
    if (auto d = value->get<double>()) return *d;
    if (auto s = value->get<std::string>()) return doubleFromText(*s);
    return 0;
}

std::optional<std::string> Defaults::stringForKey(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::nullopt;
    if (auto s = value->get<std::string>()) return *s;
    if (auto b = value->get<bool>()) return *b ? "1" : "0";
    if (auto i = value->get<std::int64_t>()) return std::to_string(*i);
    if (auto d = value->get<double>()) return dump(jsonNumber(*d));
    return std::nullopt;
}

std::optional<Data> Defaults::dataForKey(std::string_view key) const {
    auto value = lookup(key);
    if (auto d = value ? value->get<Data>() : nullptr) return *d;
    return std::nullopt;
}

std::optional<Date> Defaults::dateForKey(std::string_view key) const {
    auto value = lookup(key);
    if (auto d = value ? value->get<Date>() : nullptr) return *d;
    return std::nullopt;
}

std::optional<Defaults::Array> Defaults::arrayForKey(std::string_view key) const {
    auto value = lookup(key);
    if (auto a = value ? value->get<Array>() : nullptr) return *a;
    return std::nullopt;
}

std::optional<std::vector<std::string>> Defaults::stringArrayForKey(std::string_view key) const {
    auto array = arrayForKey(key);
    if (!array) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& element : *array) {
        auto s = element.get<std::string>();
        if (!s) return std::nullopt;
        out.push_back(*s);
    }
    return out;
}

std::optional<Defaults::Dictionary> Defaults::dictionaryForKey(std::string_view key) const {
    auto value = lookup(key);
    if (auto d = value ? value->get<Dictionary>() : nullptr) return *d;
    return std::nullopt;
}

Defaults::Dictionary Defaults::dictionaryRepresentation() const {
    auto* self = const_cast<Defaults*>(this);
    std::lock_guard lock(mutex_);
    if (dirty_) self->refreshLocked();
    return values_;
}

std::optional<fs::path> Defaults::keptAsideFile() const {
    std::lock_guard lock(mutex_);
    return keptAside_;
}

std::optional<std::string> Defaults::lastProblem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

bool Defaults::readWhole() const {
    std::lock_guard lock(mutex_);
    return whole_;
}

}  // namespace platform
