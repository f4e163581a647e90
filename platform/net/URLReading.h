#pragma once
// How URL reads its text: the plain URLs of the common case without libcurl, everything else through libcurl.
// URL builds from a plain URL the same way: a plain result without libcurl.
//
// A plain URL is an absolute http or https URL already written in the normal form libcurl gives it, so that
// reading it needs neither libcurl nor its chain of libraries: the service's address and the product's pages
// parse at start without loading them. Plain means all of these:
//   - the scheme "http" or "https" in lower case, then "//", and no user name or password;
//   - the host a dotted quad of four decimal numbers up to 255 without leading zeros, or a name of lower-case
//     labels of letters, digits and '-' whose last label starts with a letter (libcurl reads any other run of
//     digits and dots as an address it rewrites: "127.1", "0x7f.1", "010.0.0.1"), and no trailing dot;
//   - a port of decimal digits from 1 to 65535 without a leading zero, when one is written, other than the
//     scheme's default (80, 443);
//   - a path that starts with "/", of segments of letters, digits and "-._~", none of them "." or ".." and
//     none empty but the last;
//   - a query after "?" and a fragment after "#", each optional, not empty, of those characters and "=&";
//   - at most maxPlainLength bytes.
// No percent escapes, no spaces, no upper case. Any text outside this goes through libcurl, whose answer
// decides; the tests and the fuzz target hold the two readings of every plain text against each other.
//
// Internal to platform/net and its tests. Any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// A URL's normal text and its parts as URL's accessors answer them.
struct URLReading {
    std::string text = {};
    std::string scheme = {};
    std::string host = {};
    std::optional<int> port = std::nullopt;
    std::string path = "/";
    std::optional<std::string> query = std::nullopt;
    std::optional<std::string> fragment = std::nullopt;
    bool userInfo = false;

    bool operator==(const URLReading&) const = default;
};

/// Longer text is never plain: libcurl refuses text over its own limit (8 MB), which no URL of ours reaches.
inline constexpr std::size_t maxPlainLength = 4096;

/// The reading of `text` when it is a plain URL (its text is `text` itself); none otherwise. Loads nothing.
std::optional<URLReading> readPlainURL(std::string_view text);

/// libcurl's reading of `text`: the normal text URL::parse keeps for it and the parts of that text; none when
/// URL::parse refuses it, or libcurl is missing. Defined in URL.cpp.
std::optional<URLReading> readURLWithLibcurl(std::string_view text);

/// The text libcurl builds for URL::appendingPathComponent and URL::withQueryItems of the URL `text`, which
/// build a plain URL's without it; none when libcurl does not read `text` or is missing. Defined in URL.cpp.
std::optional<std::string> appendPathWithLibcurl(std::string_view text, std::string_view component);
std::optional<std::string> setQueryWithLibcurl(std::string_view text,
                                               const std::vector<std::pair<std::string, std::string>>& items);

}  // namespace platform
