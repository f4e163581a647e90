#include "platform/net/URL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/CurlErrorMap.h"
#include "platform/net/URLRequest.h"

namespace {

using platform::URL;
using platform::URLError;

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
