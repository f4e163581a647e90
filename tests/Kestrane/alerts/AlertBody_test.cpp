// The e-mail alert's body: its fields, photos, byte layout, boundary and request.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <locale>

#include "Kestrane/alerts/AlertBody.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/media/PhotoScaling.h"
#include "tests/support/TempDir.h"

namespace vestagon {
namespace {

using platform::Data;

const std::string kBoundary = "vestagon-3F2504E0-4F89-41D3-9A0C-0305E82C3301";
const std::filesystem::path kFixtures = VESTAGON_SOURCE_DIR "/tests/Kestrane/alerts/fixtures";
const AlertDevice kDevice{"Europe/Berlin", "Anna\u2019s Mac"};

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

Data golden(const std::string& name) { return platform::readFile(kFixtures / name).data.value_or(Data{}); }

AlertFacts cameraOff() {
    AlertFacts f;
    f.eventID = platform::UUID::random();
    f.unlockAt = platform::Date::fromSince1970(1740821405);  // 2025-03-01T09:30:05Z
    f.reason = "camera_denied";
    f.kind = "CAMERA_OFF";
    return f;
}

AlertFacts watchedFile() {
    AlertFacts f = cameraOff();
    f.reason.reset();
    f.wrongPINs = 3;
    f.kind = "watched-file";
    f.targetName = "Report.pdf";
    f.opens = 4;
    f.video = "vault";
    f.location = UnlockLocation{52.52, 13.405, 35, std::string("Berlin")};
    for (int i = 1; i <= 6; ++i) f.photos.push_back(platform::dataFrom("photo-" + std::to_string(i)));
    return f;
}

/// The fields after the five that are always there, as "name=value&...".
std::string extraFields(const AlertFacts& facts) {
    std::string out;
    auto fields = alertFields(facts, kDevice);
    for (std::size_t i = 5; i < fields.size(); ++i)
        out += (out.empty() ? "" : "&") + fields[i].name + "=" + fields[i].value;
    return out;
}

Data image(int width, int height) {
    platform::RGBImage rgb{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = rgb.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = 128;
        }
    return platform::encodeJpeg(rgb, 90).value();
}

/// Python's email package on the body, as a second reader.
platform::Json pythonParts(const Data& body, const std::string& contentType, const testsupport::TempDir& dir) {
    auto file = dir / "body.multipart";
    EXPECT_TRUE(platform::writeFileAtomically(file, body));
    std::string command = "/usr/bin/python3 " + (kFixtures / "read_multipart.py").string() + " " + file.string() +
                          " '" + contentType + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return platform::Json::parse(out, nullptr, false);
}

TEST(AlertBodyTest, BodiesAreByteForByteTheGoldenOnes) {
    struct Case {
        const char* name;
        AlertFacts facts;
        const char* file;
    };
    const Case cases[] = {
        {"camera off: seven fields and the closing line", cameraOff(), "alert-camera-off.multipart"},
        {"watched file with six photos: four photo parts", watchedFile(), "alert-watched-file.multipart"},
    };
    for (const auto& c : cases) {
        Data body = makeAlertBody(kBoundary, alertFields(c.facts, kDevice), c.facts.photos);
        Data expected = golden(c.file);
        ASSERT_FALSE(expected.empty()) << c.name;
        EXPECT_EQ(platform::stringFrom(body), platform::stringFrom(expected)) << c.name;
    }
}

TEST(AlertBodyTest, PythonsEmailPackageReadsTheSameParts) {
    testsupport::TempDir dir;
    AlertFacts facts = watchedFile();
    facts.photos = {image(64, 48), Data{0xFF, 0xD8, 0x00, '\r', '\n', '-', '-'}, platform::dataFrom("photo-3"),
                    platform::dataFrom("photo-4"), platform::dataFrom("photo-5")};
    auto fields = alertFields(facts, kDevice);
    Data body = makeAlertBody(kBoundary, fields, facts.photos);
    auto parsed = pythonParts(body, "multipart/form-data; boundary=" + kBoundary, dir);
    ASSERT_TRUE(parsed.is_object()) << "python gave no answer";
    EXPECT_TRUE(parsed["multipart"].get<bool>());
    EXPECT_EQ(parsed["defects"].get<int>(), 0);
    const auto& parts = parsed["parts"];
    ASSERT_EQ(parts.size(), fields.size() + 4);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(parts[i]["name"], fields[i].name);
        EXPECT_TRUE(parts[i]["filename"].is_null()) << fields[i].name;
        EXPECT_TRUE(parts[i]["type"].is_null()) << fields[i].name;
        EXPECT_EQ(parts[i]["value"], fields[i].value);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const auto& part = parts[fields.size() + k];
        EXPECT_EQ(part["name"], "photo" + std::to_string(k));
        EXPECT_EQ(part["filename"], "unlock-" + std::to_string(k + 1) + ".jpg");
        EXPECT_EQ(part["type"], "image/jpeg");
        EXPECT_EQ(part["value"], platform::base64Encode(facts.photos[k])) << k;
    }
}

TEST(AlertBodyTest, FieldsFollowTheirConditions) {
    struct Case {
        const char* name;
        std::function<void(AlertFacts&)> change;
        std::string expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"watched_folder counts as watched and is sent unchanged",
         [](AlertFacts& f) {
             f.kind = "watched_folder";
             f.opens = 5;
             f.targetName = "Q3";
             f.video = "mac";
         },
         "kind=watched_folder&targetName=Q3&opens=5&video=mac"},
        {"idle-return sends no target, opens or video",
         [](AlertFacts& f) {
             f.kind = "idle-return";
             f.targetName = "Q3";
             f.opens = 5;
             f.video = "vault";
         },
         "kind=idle-return"},
        {"one opening is not sent", [](AlertFacts& f) { f.kind = "tripwire", f.opens = 1; }, "kind=tripwire"},
        {"5000 openings are sent as 999", [](AlertFacts& f) { f.kind = "tripwire", f.opens = 5000; },
         "kind=tripwire&opens=999"},
        {"Vault with a capital is not a video place", [](AlertFacts& f) { f.kind = "watched-app", f.video = "Vault"; },
         "kind=watched-app"},
        {"a name is cleaned", [](AlertFacts& f) { f.kind = "WATCHED_FILE", f.targetName = "  Report\u202Efdp.exe  "; },
         "kind=WATCHED_FILE&targetName=Reportfdp.exe"},
        {"a name of control characters only is left out",
         [](AlertFacts& f) { f.kind = "watched-file", f.targetName = "\t\n\x01"; }, "kind=watched-file"},
        {"a reason goes before the kind", [](AlertFacts& f) { f.reason = "camera_failed", f.kind = "APP_PIN"; },
         "reason=camera_failed&kind=APP_PIN"},
        {"coordinates with five decimals",
         [](AlertFacts& f) {
             f.location = UnlockLocation{52.5, -0.000004, 12, std::string(" Mitte, ")};
         },
         "lat=52.50000&lon=-0.00000&accuracy=12&place=Mitte"},
        {"a negative accuracy is 0 and a blank place left out",
         [](AlertFacts& f) {
             f.location = UnlockLocation{1, 2, -5, std::string("   ")};
         },
         "lat=1.00000&lon=2.00000&accuracy=0"},
        {"a coordinate that is not finite sends no location",
         [nan](AlertFacts& f) {
             f.location = UnlockLocation{nan, 2, 5, {}};
         },
         ""},
        {"an infinite longitude either",
         [](AlertFacts& f) {
             f.location = UnlockLocation{1, INFINITY, 5, {}};
         },
         ""},
    };
    // A comma-decimal locale for the process, where this machine has one, changes nothing.
    const std::locale oldGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, name)) break;
    for (const auto& c : cases) {
        AlertFacts facts = cameraOff();
        facts.reason.reset();
        facts.kind.reset();
        c.change(facts);
        EXPECT_EQ(extraFields(facts), c.expected) << c.name;
    }
    std::setlocale(LC_ALL, oldC.c_str());
    std::locale::global(oldGlobal);

    auto first = alertFields(cameraOff(), kDevice);
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(first[0], (AlertField{"unlockAt", "2025-03-01T09:30:05Z"}));
    EXPECT_EQ(first[3], (AlertField{"wrongPINs", "0"}));
    EXPECT_EQ(formatCoordinate(-1234567.123456), "-1234567.12346");
}

TEST(AlertBodyTest, PhotosAreScaledDownAndReEncoded) {
    struct Case {
        int width, height;
        platform::PixelSize expected;
    };
    const Case cases[] = {
        {4032, 3024, {1280, 960}}, {3000, 1999, {1280, 853}}, {800, 600, {800, 600}}, {960, 1280, {960, 1280}}};
    for (const auto& c : cases) {
        Data photo = image(c.width, c.height);
        Data sent = scaleForAlert(photo);
        EXPECT_NE(sent, photo) << c.width;  // re-encoded even when small
        EXPECT_EQ(platform::uprightJpegSize(sent), c.expected) << c.width << "x" << c.height;
        EXPECT_TRUE(platform::decodeJpegRGB(sent).has_value()) << c.width;
    }
    const Data notAnImage = platform::dataFrom("not a photo");
    EXPECT_EQ(scaleForAlert(notAnImage), notAnImage);
    Data cut = image(200, 100);
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(scaleForAlert(cut).empty());
}

TEST(AlertBodyTest, ReadBoundaryTakesOnlyThisProgramsForm) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string head;
        std::optional<std::string> expected;
    };
    const std::string lower = "vestagon-3f2504e0-4f89-41d3-9a0c-0305e82c3301";
    const Case cases[] = {
        {"a body the program wrote", "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"unlockAt\"\r\n",
         kBoundary},
        {"lower-case UUID", "--" + lower + "\r\n", lower},
        {"another program's boundary", "--other-3F2504E0-4F89-41D3-9A0C-0305E82C3301\r\n", std::nullopt},
        {"the prefix with something else after it", "--vestagon-x\r\nInjected: yes\r\n", std::nullopt},
        {"a header smuggled after the UUID", "--" + kBoundary + "\nX: y\r\n", std::nullopt},
        {"no leading dashes", kBoundary + "\r\n", std::nullopt},
        {"no CRLF within 128 bytes", "--" + kBoundary + std::string(100, 'a') + "\r\n", std::nullopt},
        {"only a line feed", "--" + kBoundary + "\n", std::nullopt},
        {"not UTF-8", "--" + kBoundary + "\r\n\xff\xfe", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto file = dir / "alert.multipart";
        ASSERT_TRUE(platform::writeFileAtomically(file, c.head));
        EXPECT_EQ(readBoundary(file), c.expected) << c.name;
    }
    EXPECT_EQ(readBoundary(dir / "missing.multipart"), std::nullopt);
    EXPECT_EQ(makeAlertBoundary().size(), 45u);
    auto written = dir / "written.multipart";
    const std::string boundary = makeAlertBoundary();
    ASSERT_TRUE(platform::writeFileAtomically(written, makeAlertBody(boundary, alertFields(cameraOff(), kDevice), {})));
    EXPECT_EQ(readBoundary(written), boundary);
}

TEST(AlertBodyTest, TheRequestCarriesTheBoundaryAndTheEvent) {
    auto id = platform::UUID::parse("0b1c2d3e-4f50-4a6b-8c7d-8e9fa0b1c2d3").value();
    auto request = alertRequest(platform::URL::parse("https://service.test/base").value(), id, "tok", kBoundary);
    EXPECT_EQ(request.url.absoluteString(), "https://service.test/base/api/alert");
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(request.timeoutInterval, 60.0);
    EXPECT_EQ(request.value("Authorization"), "Bearer tok");
    EXPECT_EQ(request.value("Content-Type"), "multipart/form-data; boundary=" + kBoundary);
    EXPECT_EQ(request.value("X-Vestagon-Alert"), "0B1C2D3E-4F50-4A6B-8C7D-8E9FA0B1C2D3");
}

TEST(AlertBodyTest, BodyNamesAndTaskDescriptions) {
    struct Case {
        std::string name;
        bool passes;
    };
    const Case names[] = {{"alert-3F2504E0-4F89-41D3-9A0C-0305E82C3301.multipart", true},
                          {"alert-3f2504e0-4f89-41d3-9a0c-0305e82c3301.multipart", true},
                          {"alert-not-a-uuid.multipart", false},
                          {"alert-.multipart", false},
                          {"alert-3F2504E0-4F89-41D3-9A0C-0305E82C3301.json", false},
                          {"watch-3F2504E0-4F89-41D3-9A0C-0305E82C3301.multipart", false}};
    for (const auto& c : names) EXPECT_EQ(isAlertBodyName(c.name), c.passes) << c.name;
    EXPECT_TRUE(isAlertBodyName(newAlertBodyName()));

    auto id = platform::UUID::random();
    EXPECT_EQ(parseAlertTaskDescription(alertTaskDescription(id, "/a/alert-x.multipart")),
              (AlertTaskInfo{id, "/a/alert-x.multipart"}));
    EXPECT_EQ(parseAlertTaskDescription(id.uuidString() + "|/a|b"), (AlertTaskInfo{id, "/a|b"}));
    for (const std::string& bad :
         std::vector<std::string>{"", "|", id.uuidString(), id.uuidString() + "|", "|/a", "nope|/a"})
        EXPECT_EQ(parseAlertTaskDescription(bad), std::nullopt) << bad;
    EXPECT_EQ(parseAlertTaskDescription(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace vestagon
