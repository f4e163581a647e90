// The plain URLs' reader: the common case of URL::parse and its accessors, without libcurl.
#include "platform/net/URLReading.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

bool isUnreserved(char c) {
    return isLower(c) || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isNameCharacter(char c) { return isLower(c) || isDigit(c) || c == '-'; }
bool isQueryCharacter(char c) { return isUnreserved(c) || c == '=' || c == '&'; }

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        auto at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

template <class Allowed>
bool allOf(std::string_view text, Allowed allowed) {
    return std::all_of(text.begin(), text.end(), allowed);
}

/// A decimal number written without a leading zero, up to `max`; none otherwise.
std::optional<int> plainNumber(std::string_view digits, int max) {
    if (digits.empty() || digits.size() > 5 || !allOf(digits, isDigit)) return std::nullopt;
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value <= max ? std::optional(value) : std::nullopt;
}

bool isDottedQuad(std::string_view host) {
    auto parts = split(host, '.');
    return parts.size() == 4 &&
           std::all_of(parts.begin(), parts.end(), [](std::string_view part) { return plainNumber(part, 255); });
}

/// A name libcurl keeps as written: its last label starts with a letter, so it never reads as an address.
bool isPlainName(std::string_view host) {
    auto labels = split(host, '.');
    for (auto label : labels)
        if (label.empty() || !allOf(label, isNameCharacter)) return false;
    return isLower(labels.back().front());
}

/// A path libcurl keeps as written: no dot segments for it to remove, and no empty segment but the last.
bool isPlainPath(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    auto segments = split(path.substr(1), '/');
    for (std::size_t i = 0; i < segments.size(); ++i) {
        auto segment = segments[i];
        if (segment.empty() && i + 1 != segments.size()) return false;
        if (segment == "." || segment == ".." || !allOf(segment, isUnreserved)) return false;
    }
    return true;
}

/// The query or fragment that follows `mark` at the end of `rest`, cut off from it; false when it is not plain.
bool takeTail(std::string_view& rest, char mark, std::optional<std::string>& tail) {
    auto at = rest.find(mark);
    if (at == std::string_view::npos) return true;
    auto text = rest.substr(at + 1);
    if (text.empty() || !allOf(text, isQueryCharacter)) return false;
    tail = std::string(text);
    rest = rest.substr(0, at);
    return true;
}

}  // namespace

std::optional<URLReading> readPlainURL(std::string_view text) {
    if (text.size() > maxPlainLength) return std::nullopt;
    URLReading url{.text = std::string(text)};
    int defaultPort = 0;
    if (text.starts_with("https://")) {
        url.scheme = "https";
        defaultPort = 443;
    } else if (text.starts_with("http://")) {
        url.scheme = "http";
        defaultPort = 80;
    } else {
        return std::nullopt;
    }
    std::string_view rest = text.substr(url.scheme.size() + 3);
    // The fragment first: a '?' after the '#' belongs to it.
    if (!takeTail(rest, '#', url.fragment) || !takeTail(rest, '?', url.query)) return std::nullopt;

    auto pathAt = rest.find('/');
    if (pathAt == std::string_view::npos || !isPlainPath(rest.substr(pathAt))) return std::nullopt;
    url.path = std::string(rest.substr(pathAt));
    auto authority = rest.substr(0, pathAt);
    auto colon = authority.find(':');
    auto host = authority.substr(0, colon);
    if (!isDottedQuad(host) && !isPlainName(host)) return std::nullopt;
    url.host = std::string(host);
    if (colon != std::string_view::npos) {
        url.port = plainNumber(authority.substr(colon + 1), 65535);
        if (!url.port || *url.port == 0 || *url.port == defaultPort) return std::nullopt;
    }
    return url;
}

}  // namespace platform
