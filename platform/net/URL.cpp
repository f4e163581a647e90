#include "platform/net/URL.h"

#include <curl/curl.h>

#include <memory>

namespace platform {

namespace {

struct UrlHandle {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> h{curl_url(), &curl_url_cleanup};
};

std::optional<std::string> part(CURLU* h, CURLUPart which, unsigned flags = 0) {
    char* out = nullptr;
    if (curl_url_get(h, which, &out, flags) != CURLUE_OK || !out) return std::nullopt;
    std::string s(out);
    curl_free(out);
    return s;
}

std::optional<UrlHandle> handleFor(const std::string& text) {
    UrlHandle u;
    if (!u.h || curl_url_set(u.h.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return u;
}

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

/// Percent-escapes every byte outside `unreserved` and `alsoAllowed`.
std::string escape(std::string_view text, std::string_view alsoAllowed) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (unreserved(c) || alsoAllowed.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

/// The normalised text of `text` when it is an absolute URL we take; none otherwise.
std::optional<std::string> normalised(const std::string& text) {
    auto u = handleFor(text);
    if (!u) return std::nullopt;
    auto scheme = part(u->h.get(), CURLUPART_SCHEME);
    if (!scheme) return std::nullopt;
    if ((*scheme == "http" || *scheme == "https") && !part(u->h.get(), CURLUPART_HOST)) return std::nullopt;
    return part(u->h.get(), CURLUPART_URL);
}

/// The normalised text, only when it reads back as itself. A text whose normal form reads as yet another URL
/// ("http:/%35" gives "http://5/", which reads as "http://0.0.0.5/") would be checked in one form and used in
/// another: it is refused.
std::optional<std::string> fixedPoint(const std::string& text) {
    auto once = normalised(text);
    if (!once) return std::nullopt;
    auto twice = normalised(*once);
    if (!twice || *twice != *once) return std::nullopt;
    return once;
}

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
    auto full = fixedPoint(std::string(text));
    if (!full) return std::nullopt;
    return URL(*full);
}

std::string URL::scheme() const {
    auto u = handleFor(text_);
    return u ? part(u->h.get(), CURLUPART_SCHEME).value_or("") : "";
}

std::string URL::host() const {
    auto u = handleFor(text_);
    return u ? part(u->h.get(), CURLUPART_HOST).value_or("") : "";
}

std::optional<int> URL::port() const {
    auto u = handleFor(text_);
    if (!u) return std::nullopt;
    auto p = part(u->h.get(), CURLUPART_PORT);
    if (!p) return std::nullopt;
    try {
        return std::stoi(*p);
    } catch (...) {
        return std::nullopt;
    }
}

std::string URL::path() const {
    auto u = handleFor(text_);
    return u ? part(u->h.get(), CURLUPART_PATH).value_or("/") : "/";
}

std::optional<std::string> URL::query() const {
    auto u = handleFor(text_);
    return u ? part(u->h.get(), CURLUPART_QUERY) : std::nullopt;
}

std::optional<std::string> URL::fragment() const {
    auto u = handleFor(text_);
    return u ? part(u->h.get(), CURLUPART_FRAGMENT) : std::nullopt;
}

bool URL::hasUserInfo() const {
    auto u = handleFor(text_);
    return u && (part(u->h.get(), CURLUPART_USER) || part(u->h.get(), CURLUPART_PASSWORD));
}

URL URL::appendingPathComponent(std::string_view component) const {
    auto u = handleFor(text_);
    if (!u) return *this;
    std::string path = part(u->h.get(), CURLUPART_PATH).value_or("/");
    if (path.empty() || path.back() != '/') path += '/';
    path += escape(component, "!$&'()*+,;=:@/");
    curl_url_set(u->h.get(), CURLUPART_PATH, path.c_str(), 0);
    curl_url_set(u->h.get(), CURLUPART_QUERY, nullptr, 0);
    curl_url_set(u->h.get(), CURLUPART_FRAGMENT, nullptr, 0);
    auto full = part(u->h.get(), CURLUPART_URL);
    if (full) full = fixedPoint(*full);
    return full ? URL(*full) : *this;
}

URL URL::withQueryItems(const std::vector<std::pair<std::string, std::string>>& items) const {
    auto u = handleFor(text_);
    if (!u) return *this;
    std::string query;
    for (const auto& [name, value] : items) {
        if (!query.empty()) query += '&';
        query += escape(name, "!$'()*,;:@/?");
        query += '=';
        query += escape(value, "!$'()*,;:@/?");
    }
    curl_url_set(u->h.get(), CURLUPART_QUERY, items.empty() ? nullptr : query.c_str(), 0);
    auto full = part(u->h.get(), CURLUPART_URL);
    if (full) full = fixedPoint(*full);
    return full ? URL(*full) : *this;
}

}  // namespace platform
