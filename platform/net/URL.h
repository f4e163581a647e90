#pragma once
// An absolute URL, kept in its normalised text form (scheme and host lower-cased, an empty path written "/").
// The form is a fixed point: a URL's text parses back as the same URL. Text whose normal form would read as
// another URL is refused, so that a URL checked in one form is never used in another.
//
// libcurl reads and builds URLs, loaded on first use (CurlLibrary.h); a plain URL, the common case written as
// libcurl would write it (URLReading.h), is parsed and answers its parts without it, so that the addresses
// read at start load nothing. A URL built from a plain one is built without it too when the result is plain
// (a route appended, a query of plain items), so that the main actor never loads libcurl for a request: the
// transfer thread does, with the transfer. Anything else goes through libcurl.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class URL {
public:
    /// An absolute URL with a scheme and, for http and https, a host; none for anything else.
    static std::optional<URL> parse(std::string_view text);

    const std::string& absoluteString() const { return text_; }
    std::string scheme() const;
    std::string host() const;
    /// The port written in the URL; none when it uses the scheme's default.
    std::optional<int> port() const;
    /// The path as written (percent escapes kept); "/" at least.
    std::string path() const;
    /// The query without "?"; none when the URL has none.
    std::optional<std::string> query() const;
    /// The fragment without "#", as written; none when the URL has none.
    std::optional<std::string> fragment() const;
    /// A user name or a password is written before the host.
    bool hasUserInfo() const;

    /// The URL with `component` added to its path after a "/" (unless the path already ends in one).
    /// Slashes inside `component` separate further segments; other characters a path cannot hold are
    /// percent-escaped. Query and fragment are dropped.
    URL appendingPathComponent(std::string_view component) const;
    /// The URL with its query replaced by `items` ("name=value" joined by "&", each part percent-escaped).
    URL withQueryItems(const std::vector<std::pair<std::string, std::string>>& items) const;

    bool operator==(const URL& other) const { return text_ == other.text_; }

private:
    explicit URL(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace platform
