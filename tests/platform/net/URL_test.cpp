// URLs: their normal text, the parts read from it (plain URLs without libcurl), and the URLs built from them.
#include "platform/net/URL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/CurlErrorMap.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/URLReading.h"
#include "platform/net/URLRequest.h"

namespace {

using platform::URL;
using platform::URLError;
using platform::URLReading;

/// The parts URL's accessors answer.
URLReading accessorsOf(const URL& url) {
    return {url.absoluteString(), url.scheme(), url.host(),     url.port(),
            url.path(),           url.query(),  url.fragment(), url.hasUserInfo()};
}

TEST(URLTest, RoutesAreAppendedAsPathComponents) {
    struct Case {
        const char* base;
        const char* component;
        const char* expected;
    } cases[] = {
        {"https://vestagon.app/", "api/watch/beat", "https://vestagon.app/api/watch/beat"},
        {"https://vestagon.app", "api/alert", "https://vestagon.app/api/alert"},
        {"http://127.0.0.1:8089/base", "api/vault/org/join", "http://127.0.0.1:8089/base/api/vault/org/join"},
        {"https://vestagon.app/?old=1#top", "vault", "https://vestagon.app/vault"},
        {"https://vestagon.app/", "a b%", "https://vestagon.app/a%20b%25"},
    };
    for (const auto& c : cases) {
        auto base = URL::parse(c.base);
        ASSERT_TRUE(base) << c.base;
        EXPECT_EQ(base->appendingPathComponent(c.component).absoluteString(), c.expected);
    }
}

TEST(URLTest, QueryItemsAndParts) {
    auto url = URL::parse("https://vestagon.app/")
                   ->appendingPathComponent("api/watch/pending-photo")
                   .withQueryItems({{"eventId", "5c1d6d3e-0b4b-4c43-9e0b-6a0d5f3b2c11"}});
    EXPECT_EQ(url.absoluteString(),
              "https://vestagon.app/api/watch/pending-photo?eventId=5c1d6d3e-0b4b-4c43-9e0b-6a0d5f3b2c11");
    EXPECT_EQ(url.query(), "eventId=5c1d6d3e-0b4b-4c43-9e0b-6a0d5f3b2c11");
    EXPECT_EQ(url.host(), "vestagon.app");
    EXPECT_EQ(url.withQueryItems({{"q", "a&b c"}}).query(), "q=a%26b%20c");
    EXPECT_EQ(URL::parse("http://127.0.0.1:8089/")->port(), 8089);
    EXPECT_FALSE(URL::parse("https://vestagon.app/")->port());
}

TEST(URLTest, OnlyAbsoluteURLsParse) {
    for (const char* bad : {"", "vestagon.app/api", "/api/alert", "https://", "no scheme"})
        EXPECT_FALSE(URL::parse(bad)) << bad;
    EXPECT_TRUE(URL::parse("vestagon://signed-in?token=x"));
}

TEST(URLTest, AURLsTextReadsBackAsTheSameURLOrTheFirstParseRefusesIt) {
    struct Case {
        const char* text;
        std::optional<std::string> parsed;
    };
    const Case cases[] = {
        // Text whose normal form reads as yet another URL.
        {"http:/%35", std::nullopt},
        {"x:/%35", std::nullopt},
        // Normal forms that read back as themselves.
        {"http://5/", "http://0.0.0.5/"},
        {"http://127.1:8080/a/../b", "http://127.0.0.1:8080/b"},
        {"http://%41/", "http://A/"},
        {"file:/%35/x", "file:///%35/x"},
        {"https://u:p@vault.test/vault/setup#k", "https://u:p@vault.test/vault/setup#k"},
        {"vestagon://signed-in?t=a%2Bb&s=c", "vestagon://signed-in/?t=a%2Bb&s=c"},
    };
    for (const auto& c : cases) {
        auto url = URL::parse(c.text);
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, c.parsed) << c.text;
        if (!url) continue;
        auto again = URL::parse(url->absoluteString());
        ASSERT_TRUE(again) << c.text;
        EXPECT_EQ(*again, *url) << c.text;
        EXPECT_EQ(URL::parse(url->appendingPathComponent("a/b").absoluteString()), url->appendingPathComponent("a/b"))
            << c.text;
    }
    auto setup = URL::parse("https://vault.test/vault/setup#k=1");
    EXPECT_EQ(setup->fragment(), "k=1");
    EXPECT_FALSE(setup->hasUserInfo());
    EXPECT_TRUE(URL::parse("https://u@vault.test/")->hasUserInfo());
    EXPECT_FALSE(URL::parse("https://vault.test/")->fragment());
}

TEST(URLTest, APlainURLReadsWithoutLibcurlAsLibcurlReadsIt) {
    struct Case {
        const char* text;
        URLReading parts;  // all but the text
    };
    const Case cases[] = {
        {"https://vestagon.app/", {.scheme = "https", .host = "vestagon.app"}},
        {"https://vestagon.app/terms", {.scheme = "https", .host = "vestagon.app", .path = "/terms"}},
        {"http://127.0.0.1:8089/", {.scheme = "http", .host = "127.0.0.1", .port = 8089}},
        {"http://127.0.0.1:8089/base/api/vault/org/join",
         {.scheme = "http", .host = "127.0.0.1", .port = 8089, .path = "/base/api/vault/org/join"}},
        {"https://accounts.google.com/o/oauth2/v2/auth",
         {.scheme = "https", .host = "accounts.google.com", .path = "/o/oauth2/v2/auth"}},
        {"http://0.0.0.0:1/", {.scheme = "http", .host = "0.0.0.0", .port = 1}},
        {"http://255.255.255.255:65535/", {.scheme = "http", .host = "255.255.255.255", .port = 65535}},
        // The other scheme's default port is an ordinary port.
        {"http://h.test:443/", {.scheme = "http", .host = "h.test", .port = 443}},
        {"https://h.test:80/", {.scheme = "https", .host = "h.test", .port = 80}},
        // Labels may start with a digit or '-', as long as the last one starts with a letter.
        {"https://1password.example/", {.scheme = "https", .host = "1password.example"}},
        {"https://0x1.example/", {.scheme = "https", .host = "0x1.example"}},
        {"https://xn--bcher-kva.example/", {.scheme = "https", .host = "xn--bcher-kva.example"}},
        {"http://localhost/a-b_c.d~E/", {.scheme = "http", .host = "localhost", .path = "/a-b_c.d~E/"}},
        {"https://h.test/.../.a/a.", {.scheme = "https", .host = "h.test", .path = "/.../.a/a."}},
        {"https://h.test/p?q=1&r=2#fr=a&b",
         {.scheme = "https", .host = "h.test", .path = "/p", .query = "q=1&r=2", .fragment = "fr=a&b"}},
        {"https://h.test/?=&#&", {.scheme = "https", .host = "h.test", .query = "=&", .fragment = "&"}},
        {"https://h.test/a/#k", {.scheme = "https", .host = "h.test", .path = "/a/", .fragment = "k"}},
    };
    for (const auto& c : cases) {
        auto expected = c.parts;
        expected.text = c.text;
        EXPECT_EQ(platform::readPlainURL(c.text), expected) << c.text;
        EXPECT_EQ(platform::readURLWithLibcurl(c.text), expected) << c.text;
        auto url = URL::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(accessorsOf(*url), expected) << c.text;
    }
}

TEST(URLTest, TextLibcurlRewritesOrRefusesIsNotPlainAndGoesThroughLibcurl) {
    struct Case {
        const char* why;
        std::string text;
        std::optional<std::string> parsed;
    };
    const Case cases[] = {
        {"no path", "https://vestagon.app", "https://vestagon.app/"},
        {"an upper-case scheme", "HTTPS://vestagon.app/", "https://vestagon.app/"},
        {"an upper-case host", "https://Vestagon.app/", "https://Vestagon.app/"},
        {"a short address", "http://127.1/", "http://127.0.0.1/"},
        {"an address with a leading zero", "http://127.0.0.01/", "http://127.0.0.1/"},
        {"a hexadecimal address", "http://0x7f.0.0.1/", "http://127.0.0.1/"},
        {"a number for a host", "http://2130706433/", "http://127.0.0.1/"},
        {"a number over 255", "http://256.0.0.1/", "http://256.0.0.1/"},
        {"five numbers", "http://1.2.3.4.5/", "http://1.2.3.4.5/"},
        {"a trailing dot", "https://vestagon.app./", "https://vestagon.app./"},
        {"an empty label", "https://vestagon..app/", "https://vestagon..app/"},
        {"the default port", "https://vestagon.app:443/", "https://vestagon.app:443/"},
        {"the default port", "http://h.test:80/", "http://h.test:80/"},
        {"a port with a leading zero", "http://h.test:080/", "http://h.test:80/"},
        {"port zero", "http://h.test:0/", "http://h.test:0/"},
        {"a port over 65535", "http://h.test:65536/", std::nullopt},
        {"an empty port", "http://h.test:/", "http://h.test/"},
        {"a dot-dot segment", "https://h.test/a/../b", "https://h.test/b"},
        {"a dot segment", "https://h.test/./b", "https://h.test/b"},
        {"a dot segment at the end", "https://h.test/a/.", "https://h.test/a/"},
        {"an empty segment", "https://h.test/a//b", "https://h.test/a//b"},
        {"a percent escape", "https://h.test/a%20b", "https://h.test/a%20b"},
        {"a space", "https://h.test/a b", std::nullopt},
        {"an empty query", "https://h.test/?", "https://h.test/"},
        {"an empty fragment", "https://h.test/#", "https://h.test/"},
        {"a '?' in the fragment", "https://h.test/a#b?c", "https://h.test/a#b?c"},
        {"a '+' in the query", "https://h.test/?a+b", "https://h.test/?a+b"},
        {"a user name", "https://u@h.test/", "https://u@h.test/"},
        {"an IPv6 address", "http://[::1]/", "http://[::1]/"},
        {"another scheme", "ftp://h.test/", "ftp://h.test/"},
        {"one slash", "https:/h.test/", "https://h.test/"},
        {"three slashes", "https:///h.test/", "https://h.test/"},
        {"a query without a path", "https://h.test?a=1", "https://h.test/?a=1"},
        {"longer than a plain URL", "https://h.test/" + std::string(platform::maxPlainLength, 'a'),
         "https://h.test/" + std::string(platform::maxPlainLength, 'a')},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(platform::readPlainURL(c.text)) << c.why;
        auto url = URL::parse(c.text);
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, c.parsed) << c.why;
        auto curl = platform::readURLWithLibcurl(c.text);
        EXPECT_EQ(curl ? std::optional(curl->text) : std::nullopt, c.parsed) << c.why;
        if (url && curl) {
            EXPECT_EQ(accessorsOf(*url), *curl) << c.why;
        }
    }
}

TEST(URLTest, URLsBuiltFromAPlainURLAreTheOnesLibcurlBuilds) {
    struct Case {
        const char* base;
        const char* component;                                   // appended
        std::vector<std::pair<std::string, std::string>> items;  // then the query
        const char* expected;
    };
    const Case cases[] = {
        {"https://vestagon.app/",
         "api/watch/pending-photo",
         {{"eventId", "5c1d6d3e-0b4b-4c43-9e0b-6a0d5f3b2c11"}},
         "https://vestagon.app/api/watch/pending-photo?eventId=5c1d6d3e-0b4b-4c43-9e0b-6a0d5f3b2c11"},
        {"http://127.0.0.1:8089/base", "api/watch/beat", {}, "http://127.0.0.1:8089/base/api/watch/beat"},
        {"https://h.test/a/?old=1#top", "b", {{"q", "1"}, {"r", ""}}, "https://h.test/a/b?q=1&r="},
        // Escaped, or with segments libcurl rewrites: not plain, built by libcurl.
        {"https://h.test/", "a b%", {{"q", "a&b c"}}, "https://h.test/a%20b%25?q=a%26b%20c"},
        {"https://h.test/a", "../b/./c", {}, "https://h.test/b/c"},
        {"https://h.test/", "a//b", {{"", ""}}, "https://h.test/a//b?="},
    };
    for (const auto& c : cases) {
        auto base = URL::parse(c.base);
        ASSERT_TRUE(base) << c.base;
        auto appended = base->appendingPathComponent(c.component);
        EXPECT_EQ(std::optional(appended.absoluteString()), platform::appendPathWithLibcurl(c.base, c.component))
            << c.base << " + " << c.component;
        auto built = appended.withQueryItems(c.items);
        EXPECT_EQ(built.absoluteString(), c.expected) << c.base << " + " << c.component;
        EXPECT_EQ(std::optional(built.absoluteString()),
                  platform::setQueryWithLibcurl(appended.absoluteString(), c.items))
            << c.expected;
    }
    // A fragment stays with a new query; no items leave no query.
    auto withFragment = URL::parse("https://h.test/p?x=1#f");
    ASSERT_TRUE(withFragment);
    for (const auto& items : {std::vector<std::pair<std::string, std::string>>{{"y", "2"}},
                              std::vector<std::pair<std::string, std::string>>{}})
        EXPECT_EQ(std::optional(withFragment->withQueryItems(items).absoluteString()),
                  platform::setQueryWithLibcurl(withFragment->absoluteString(), items));
}

// In a process of its own: libcurl stays loaded in this one once an earlier test has used it.
TEST(URLTest, APlainURLItsPartsAndTheRequestsBuiltFromItLoadNoLibcurl) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto url = URL::parse("http://127.0.0.1:8089/api");
            const bool read = url && accessorsOf(*url).host == "127.0.0.1" && url->scheme() == "http";
            const auto photo = url ? url->appendingPathComponent("watch/pending-photo")
                                         .withQueryItems({{"eventId", "5c1d6d3e-0b4b-4c43-9e0b-6a0d5f3b2c11"}})
                                   : URL::parse("http://unused.test/").value();
            const bool built = photo.path() == "/api/watch/pending-photo" && photo.query();
            std::_Exit(!read || !built ? 2 : platform::curl::library().isLoaded() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(URLTest, HeaderNamesCompareWithoutCase) {
    platform::HTTPHeaders h;
    h.set("Content-Type", "application/json");
    h.set("content-type", "application/octet-stream");
    h.add("Set-Cookie", "a");
    h.add("set-cookie", "b");
    EXPECT_EQ(h.value("CONTENT-TYPE"), "application/octet-stream");
    EXPECT_EQ(h.value("Set-Cookie"), "a, b");
    EXPECT_EQ(h.fields().size(), 3u);
}

TEST(CurlErrorMapTest, LibcurlCodesBecomeURLErrorNumbers) {
    struct Case {
        CURLcode curl;
        long osErrno;
        bool loopback;
        int expected;
    } cases[] = {
        {CURLE_OPERATION_TIMEDOUT, 0, false, URLError::timedOut},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, true, URLError::cannotConnectToHost},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, false, URLError::notConnectedToInternet},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, true, URLError::cannotConnectToHost},
        {CURLE_GOT_NOTHING, 0, false, URLError::networkConnectionLost},
        {CURLE_RECV_ERROR, ECONNRESET, false, URLError::networkConnectionLost},
        {CURLE_ABORTED_BY_CALLBACK, 0, false, URLError::cancelled},
        {CURLE_PEER_FAILED_VERIFICATION, 0, false, URLError::serverCertificateUntrusted},
        {CURLE_SSL_CONNECT_ERROR, 0, false, URLError::secureConnectionFailed},
        {CURLE_TOO_MANY_REDIRECTS, 0, false, URLError::httpTooManyRedirects},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, false, URLError::unsupportedURL},
        {CURLE_OUT_OF_MEMORY, 0, false, URLError::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::urlErrorForCurl({c.curl, c.osErrno, c.loopback, ""}).code, c.expected)
            << "libcurl code " << static_cast<int>(c.curl);
    // A name that does not resolve: "cannot find host", unless the computer has no network at all.
    EXPECT_EQ(platform::urlErrorForCurl({CURLE_COULDNT_RESOLVE_HOST, 0, false, ""}).code,
              platform::hasNetworkInterface() ? URLError::cannotFindHost : URLError::notConnectedToInternet);

    EXPECT_EQ(platform::urlErrorForFile(ENOENT).code, URLError::fileDoesNotExist);
    EXPECT_EQ(platform::urlErrorForFile(EACCES).code, URLError::noPermissionsToReadFile);
    EXPECT_EQ(platform::urlErrorForFile(EIO).code, URLError::cannotOpenFile);
}

}  // namespace
