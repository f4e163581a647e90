#include "platform/net/URL.h"

#include <charconv>
#include <memory>
#include <system_error>

#include "platform/net/CurlLibrary.h"
#include "platform/net/URLReading.h"

namespace platform {

namespace {

// libcurl's URL parser, loaded for the life of the handle. Without libcurl no text but a plain URL is a URL.
struct UrlHandle {
    curl::Use library;  // first: it goes last
    CURLU* h = library.ok() ? curl::fn().curl_url() : nullptr;

    UrlHandle() = default;
    ~UrlHandle() {
        if (h) curl::fn().curl_url_cleanup(h);
    }
    UrlHandle(const UrlHandle&) = delete;
    UrlHandle& operator=(const UrlHandle&) = delete;
};

std::optional<std::string> part(CURLU* h, CURLUPart which, unsigned flags = 0) {
    char* out = nullptr;
    if (curl::fn().curl_url_get(h, which, &out, flags) != CURLUE_OK || !out) return std::nullopt;
    std::string s(out);
    curl::fn().curl_free(out);
    return s;
}

std::unique_ptr<UrlHandle> handleFor(const std::string& text) {
    auto u = std::make_unique<UrlHandle>();
    if (!u->h || curl::fn().curl_url_set(u->h, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return nullptr;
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
    auto scheme = part(u->h, CURLUPART_SCHEME);
    if (!scheme) return std::nullopt;
    if ((*scheme == "http" || *scheme == "https") && !part(u->h, CURLUPART_HOST)) return std::nullopt;
    return part(u->h, CURLUPART_URL);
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

/// libcurl's parts of `text`, a normal text; none when libcurl does not read it.
std::optional<URLReading> curlReading(const std::string& text) {
    auto u = handleFor(text);
    if (!u) return std::nullopt;
    URLReading url{.text = text,
                   .scheme = part(u->h, CURLUPART_SCHEME).value_or(""),
                   .host = part(u->h, CURLUPART_HOST).value_or(""),
                   .path = part(u->h, CURLUPART_PATH).value_or("/"),
                   .query = part(u->h, CURLUPART_QUERY),
                   .fragment = part(u->h, CURLUPART_FRAGMENT),
                   .userInfo = part(u->h, CURLUPART_USER) || part(u->h, CURLUPART_PASSWORD)};
    // libcurl writes the port it keeps in decimal digits.
    if (auto port = part(u->h, CURLUPART_PORT)) {
        int number = 0;
        auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), number);
        if (error == std::errc() && end == port->data() + port->size()) url.port = number;
    }
    return url;
}

/// The parts of a URL's text: a plain URL's without libcurl. With libcurl missing, those of no URL.
URLReading readingOf(const std::string& text) {
    if (auto plain = readPlainURL(text)) return *plain;
    return curlReading(text).value_or(URLReading{.text = text});
}

// What a path component and a query item keep unescaped besides the unreserved characters.
constexpr std::string_view pathAllowed = "!$&'()*+,;=:@/";
constexpr std::string_view queryAllowed = "!$'()*,;:@/?";

/// "name=value" joined by "&", each part percent-escaped.
std::string queryOf(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string query;
    for (const auto& [name, value] : items) {
        if (!query.empty()) query += '&';
        query += escape(name, queryAllowed);
        query += '=';
        query += escape(value, queryAllowed);
    }
    return query;
}

/// A plain URL's scheme, host and port as its text writes them.
std::string origin(const URLReading& plain) {
    std::string text = plain.scheme + "://" + plain.host;
    if (plain.port) text += ":" + std::to_string(*plain.port);
    return text;
}

/// `text` with `escaped` appended to its path by libcurl, query and fragment dropped; none when libcurl does not
/// read it or the result is no fixed point.
std::optional<std::string> curlAppending(const std::string& text, const std::string& escaped) {
    auto u = handleFor(text);
    if (!u) return std::nullopt;
    std::string path = part(u->h, CURLUPART_PATH).value_or("/");
    if (path.empty() || path.back() != '/') path += '/';
    path += escaped;
    curl::fn().curl_url_set(u->h, CURLUPART_PATH, path.c_str(), 0);
    curl::fn().curl_url_set(u->h, CURLUPART_QUERY, nullptr, 0);
    curl::fn().curl_url_set(u->h, CURLUPART_FRAGMENT, nullptr, 0);
    auto full = part(u->h, CURLUPART_URL);
    return full ? fixedPoint(*full) : std::nullopt;
}

/// `text` with its query replaced by libcurl (none: removed); none as for curlAppending.
std::optional<std::string> curlWithQuery(const std::string& text, const std::optional<std::string>& query) {
    auto u = handleFor(text);
    if (!u) return std::nullopt;
    curl::fn().curl_url_set(u->h, CURLUPART_QUERY, query ? query->c_str() : nullptr, 0);
    auto full = part(u->h, CURLUPART_URL);
    return full ? fixedPoint(*full) : std::nullopt;
}

}  // namespace

std::optional<URLReading> readURLWithLibcurl(std::string_view text) {
    auto full = fixedPoint(std::string(text));
    return full ? curlReading(*full) : std::nullopt;
}

std::optional<URL> URL::parse(std::string_view text) {
    // A plain URL is its own normal form, and so a fixed point.
    if (readPlainURL(text)) return URL(std::string(text));
    auto full = fixedPoint(std::string(text));
    if (!full) return std::nullopt;
    return URL(*full);
}

std::string URL::scheme() const { return readingOf(text_).scheme; }
std::string URL::host() const { return readingOf(text_).host; }
std::optional<int> URL::port() const { return readingOf(text_).port; }
std::string URL::path() const { return readingOf(text_).path; }
std::optional<std::string> URL::query() const { return readingOf(text_).query; }
std::optional<std::string> URL::fragment() const { return readingOf(text_).fragment; }
bool URL::hasUserInfo() const { return readingOf(text_).userInfo; }

URL URL::appendingPathComponent(std::string_view component) const {
    const std::string escaped = escape(component, pathAllowed);
    if (auto plain = readPlainURL(text_)) {
        std::string text = origin(*plain) + plain->path;
        if (text.back() != '/') text += '/';
        text += escaped;
        if (readPlainURL(text)) return URL(std::move(text));
    }
    auto built = curlAppending(text_, escaped);
    return built ? URL(*built) : *this;
}

URL URL::withQueryItems(const std::vector<std::pair<std::string, std::string>>& items) const {
    const std::string query = queryOf(items);
    if (auto plain = readPlainURL(text_)) {
        std::string text = origin(*plain) + plain->path;
        if (!items.empty()) text += "?" + query;
        if (plain->fragment) text += "#" + *plain->fragment;
        if (readPlainURL(text)) return URL(std::move(text));
    }
    auto built = curlWithQuery(text_, items.empty() ? std::nullopt : std::optional(query));
    return built ? URL(*built) : *this;
}

std::optional<std::string> appendPathWithLibcurl(std::string_view text, std::string_view component) {
    return curlAppending(std::string(text), escape(component, pathAllowed));
}

std::optional<std::string> setQueryWithLibcurl(std::string_view text,
                                               const std::vector<std::pair<std::string, std::string>>& items) {
    return curlWithQuery(std::string(text), items.empty() ? std::nullopt : std::optional(queryOf(items)));
}

}  // namespace platform
