#include "Kestrane/vault/VaultMeta.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <string>

namespace VC = vestagon::VaultCrypto;

namespace {

VC::Meta baseMeta() {
    VC::Meta meta;
    meta.takenAt = platform::Date::fromSince1970(1714566896);  // 2024-05-01T12:34:56Z
    meta.kind = "unlock";
    meta.device = "Mac";
    meta.timeZone = "Europe/Berlin";
    return meta;
}

const std::string baseText =
    R"({"takenAt":"2024-05-01T12:34:56Z","index":0,"kind":"unlock","wrongPINs":0,"device":"Mac",)"
    R"("timeZone":"Europe/Berlin")";

std::string text(const VC::Meta& meta) { return platform::stringFrom(VC::metaJSON(meta)); }

VC::Meta fullMeta() {
    VC::Meta meta = baseMeta();
    meta.index = 3;
    meta.kind = "watched-folder";
    meta.wrongPINs = 2;
    meta.deviceName = "Ana's Laptop";
    meta.mime = "video/mp4";
    meta.lat = 52.52;
    meta.lon = -0.1;
    meta.place = "Berlin";
    meta.target = "Taxes";
    return meta;
}

const std::string fullText =
    R"({"takenAt":"2024-05-01T12:34:56Z","index":3,"kind":"watched-folder","wrongPINs":2,"device":"Mac",)"
    R"("timeZone":"Europe/Berlin","deviceName":"Ana's Laptop","mime":"video/mp4","lat":52.52000,"lon":-0.10000,)"
    R"("place":"Berlin","target":"Taxes"})";

std::string withCoordinates(const std::string& lat, const std::string& lon) {
    return baseText + R"(,"lat":)" + lat + R"(,"lon":)" + lon + "}";
}

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(VaultMeta, MetaJSONTable) {
    struct Case {
        const char* name;
        std::function<void(VC::Meta&)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"every optional absent", [](VC::Meta&) {}, baseText + "}"},
        {"every member", [](VC::Meta& m) { m = fullMeta(); }, fullText},
        {"empty strings: the six stay, the optional ones go",
         [](VC::Meta& m) {
             m.kind = m.device = m.timeZone = "";
             m.deviceName = m.mime = m.place = m.target = "";
         },
         R"({"takenAt":"2024-05-01T12:34:56Z","index":0,"kind":"","wrongPINs":0,"device":"","timeZone":""})"},
        {"negative and large integers",
         [](VC::Meta& m) {
             m.index = -1;
             m.wrongPINs = 9223372036854775807;
         },
         R"({"takenAt":"2024-05-01T12:34:56Z","index":-1,"kind":"unlock","wrongPINs":9223372036854775807,)"
         R"("device":"Mac","timeZone":"Europe/Berlin"})"},
        {"the fraction of a second is dropped", [](VC::Meta& m) { m.takenAt = m.takenAt.adding(0.999); },
         baseText + "}"},
        {"latitude without longitude", [](VC::Meta& m) { m.lat = 52.52; }, baseText + "}"},
        {"longitude without latitude", [](VC::Meta& m) { m.lon = 13.4; }, baseText + "}"},
        {"infinite longitude", [](VC::Meta& m) { m.lat = 52.52, m.lon = infinity; }, baseText + "}"},
        {"NaN latitude", [](VC::Meta& m) { m.lat = notANumber, m.lon = 13.4; }, baseText + "}"},
        {"tiny values", [](VC::Meta& m) { m.lat = 1e-7, m.lon = -1e-7; }, withCoordinates("0.00000", "-0.00000")},
        {"rounding", [](VC::Meta& m) { m.lat = 0.000005, m.lon = 179.999999; },
         withCoordinates("0.00001", "180.00000")},
        {"whole degrees", [](VC::Meta& m) { m.lat = -90, m.lon = 0; }, withCoordinates("-90.00000", "0.00000")},
        {"non-ASCII text unchanged", [](VC::Meta& m) { m.place = "Zürich, 東京"; },
         baseText + R"(,"place":"Zürich, 東京"})"},
        {"target after place", [](VC::Meta& m) { m.target = "a/b"; }, baseText + R"(,"target":"a/b"})"},
    };
    for (const auto& c : cases) {
        VC::Meta meta = baseMeta();
        c.change(meta);
        EXPECT_EQ(text(meta), c.expected) << c.name;
    }
}

namespace {

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST(VaultMeta, TheProcessLocaleDoesNotChangeTheText) {
    const std::locale oldGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    // A comma-decimal C locale too, where this machine has one.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) break;
    }
    const std::string got = text(fullMeta());
    std::setlocale(LC_ALL, oldC.c_str());
    std::locale::global(oldGlobal);
    EXPECT_EQ(got, fullText);
}

TEST(VaultMeta, EscapeJSONString) {
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"a\"b\\c\td\x01"
         "e",
         R"("a\"b\\c\td\u0001e")"},
        {"\b\f\n\r", R"("\b\f\n\r")"},
        {std::string("\0\x1f", 2), R"("\u0000\u001f")"},
        {"/\x7f", "\"/\x7f\""},
        {"Zürich 東京 😀", "\"Zürich 東京 😀\""},
        // Bytes that are not UTF-8 cannot reach the browser as text: each bad run becomes U+FFFD.
        {"a\xff"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"\xE6\x9D"
         "x",
         "\"\xEF\xBF\xBD"
         "x\""},                                                       // cut-off sequence
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong slash
    };
    for (const auto& c : cases) EXPECT_EQ(VC::escapeJSONString(c.input), c.expected) << c.input;
}

TEST(VaultMeta, EqualityComparesNumbersNumerically) {
    VC::Meta a = fullMeta(), b = fullMeta();
    EXPECT_EQ(a, b);
    b.place.reset();
    EXPECT_NE(a, b);
    a.lat = b.lat = notANumber;
    b.place = a.place;
    EXPECT_NE(a, b);
}
