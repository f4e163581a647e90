#include "Kestrane/vault/VaultMeta.h"

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/foundation/ISO8601.h"

namespace vestagon::VaultCrypto {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at `i` and whether it is well formed. An ill-formed one spans its
// longest valid-looking prefix (at least one byte), which becomes one U+FFFD, as web decoders do.
std::pair<std::size_t, bool> utf8Sequence(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead == 0xE0) {
        need = 2, lo = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        need = 2;
    } else if (lead == 0xED) {
        need = 2, hi = 0x9F;  // no surrogates
    } else if (lead == 0xF0) {
        need = 3, lo = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        need = 3;
    } else if (lead == 0xF4) {
        need = 3, hi = 0x8F;
    } else {
        return {1, false};
    }
    std::size_t j = i + 1, got = 0;
    while (got < need && j < s.size()) {
        const auto c = static_cast<unsigned char>(s[j]);
        if (c < lo || c > hi) break;
        lo = 0x80, hi = 0xBF;
        ++j, ++got;
    }
    return {j - i, got == need};
}

std::string integerText(std::int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// "%.5f" without the locale: to_chars rounds the exact binary value like printf does.
std::string coordinateText(double value) {
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
    return std::string(buffer, result.ptr);
}

void addIfNotEmpty(std::vector<std::pair<std::string_view, std::string>>& pairs, std::string_view key,
                   const std::optional<std::string>& value) {
    if (value && !value->empty()) pairs.emplace_back(key, escapeJSONString(*value));
}

}  // namespace

std::string escapeJSONString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            auto [length, valid] = utf8Sequence(text, i);
            if (valid) {
                out.append(text.substr(i, length));
            } else {
                out.append(replacementCharacter);
            }
            i += length;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    static constexpr char digits[] = "0123456789abcdef";
                    out += "\\u00";
                    out += digits[c >> 4];
                    out += digits[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

platform::Data metaJSON(const Meta& meta) {
    std::vector<std::pair<std::string_view, std::string>> pairs;
    pairs.emplace_back("takenAt", escapeJSONString(platform::iso8601(meta.takenAt)));
    pairs.emplace_back("index", integerText(meta.index));
    pairs.emplace_back("kind", escapeJSONString(meta.kind));
    pairs.emplace_back("wrongPINs", integerText(meta.wrongPINs));
    pairs.emplace_back("device", escapeJSONString(meta.device));
    pairs.emplace_back("timeZone", escapeJSONString(meta.timeZone));
    addIfNotEmpty(pairs, "deviceName", meta.deviceName);
    addIfNotEmpty(pairs, "mime", meta.mime);
    if (meta.lat && meta.lon && std::isfinite(*meta.lat) && std::isfinite(*meta.lon)) {
        pairs.emplace_back("lat", coordinateText(*meta.lat));
        pairs.emplace_back("lon", coordinateText(*meta.lon));
    }
    addIfNotEmpty(pairs, "place", meta.place);
    addIfNotEmpty(pairs, "target", meta.target);

    std::string text = "{";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) text += ',';
        text += '"';
        text += pairs[i].first;
        text += "\":";
        text += pairs[i].second;
    }
    text += '}';
    return platform::Data(text.begin(), text.end());
}

}  // namespace vestagon::VaultCrypto
