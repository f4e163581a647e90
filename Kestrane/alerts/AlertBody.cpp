#include "Kestrane/alerts/AlertBody.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>

#include "Kestrane/account/AlertFields.h"
#include "Kestrane/alerts/AlertSenderResult.h"
#include "platform/foundation/ISO8601.h"
#include "platform/media/PhotoScaling.h"

namespace vestagon {

namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kBoundaryHead = "vestagon-";
constexpr std::size_t kBoundarySearch = 128;
constexpr std::int64_t kMostOpens = 999;

void append(platform::Data& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::string decimal(std::int64_t value) { return std::to_string(value); }

bool validUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i <= more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (n & 0x3F);
        }
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

}  // namespace

std::string makeAlertBoundary() { return std::string(kBoundaryHead) + platform::UUID::random().uuidString(); }

bool isWatchedKind(std::string_view kind) {
    std::string folded(kind);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '_') c = '-';
    }
    return watchHitKinds().count(folded) != 0;
}

std::string formatCoordinate(double value) {
    std::array<char, 400> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 5);
    if (error != std::errc()) return "0.00000";
    return std::string(buffer.data(), end);
}

std::vector<AlertField> alertFields(const AlertFacts& facts, const AlertDevice& device) {
    std::vector<AlertField> fields{
        {"unlockAt", platform::iso8601(facts.unlockAt)},
        {"timeZone", device.timeZone},
        {"deviceName", device.name},
        {"wrongPINs", decimal(facts.wrongPINs)},
        {"device", "mac"},
    };
    if (facts.reason) fields.push_back({"reason", *facts.reason});
    if (facts.kind) {
        fields.push_back({"kind", *facts.kind});
        if (isWatchedKind(*facts.kind)) {
            if (facts.targetName)
                if (auto name = cleanAlertField(*facts.targetName)) fields.push_back({"targetName", *name});
            if (facts.opens && *facts.opens >= 2)
                fields.push_back({"opens", decimal(std::min(*facts.opens, kMostOpens))});
            if (facts.video && (*facts.video == "vault" || *facts.video == "mac"))
                fields.push_back({"video", *facts.video});
        }
    }
    if (facts.location && std::isfinite(facts.location->lat) && std::isfinite(facts.location->lon)) {
        const UnlockLocation& at = *facts.location;
        fields.push_back({"lat", formatCoordinate(at.lat)});
        fields.push_back({"lon", formatCoordinate(at.lon)});
        fields.push_back({"accuracy", decimal(std::max<std::int64_t>(at.accuracy, 0))});
        if (auto place = cleanPlaceText(at.place)) fields.push_back({"place", *place});
    }
    return fields;
}

platform::Data scaleForAlert(const platform::Data& photo) {
    auto size = platform::uprightJpegSize(photo);
    if (!size) return photo;
    const platform::PixelSize sent = platform::fittingWithin(*size, kAlertPhotoSide);
    auto image = platform::decodeUprightJpeg(photo, sent.width, sent.height);
    if (!image) return photo;
    auto jpeg = platform::encodeJpeg(*image, kAlertPhotoQuality);
    if (!jpeg) return photo;
    return std::move(*jpeg);
}

platform::Data makeAlertBody(std::string_view boundary, const std::vector<AlertField>& fields,
                             const std::vector<platform::Data>& photos) {
    platform::Data out;
    for (const auto& field : fields) {
        append(out, "--");
        append(out, boundary);
        append(out, kCRLF);
        append(out, "Content-Disposition: form-data; name=\"" + field.name + "\"");
        append(out, kCRLF);
        append(out, kCRLF);
        append(out, field.value);
        append(out, kCRLF);
    }
    const std::size_t count = std::min(photos.size(), kAlertPhotoLimit);
    for (std::size_t i = 0; i < count; ++i) {
        append(out, "--");
        append(out, boundary);
        append(out, kCRLF);
        append(out, "Content-Disposition: form-data; name=\"photo" + std::to_string(i) + "\"; filename=\"unlock-" +
                        std::to_string(i + 1) + ".jpg\"");
        append(out, kCRLF);
        append(out, "Content-Type: image/jpeg");
        append(out, kCRLF);
        append(out, kCRLF);
        out.insert(out.end(), photos[i].begin(), photos[i].end());
        append(out, kCRLF);
    }
    append(out, "--");
    append(out, boundary);
    append(out, "--");
    append(out, kCRLF);
    return out;
}

platform::URLRequest alertRequest(const platform::URL& base, const platform::UUID& eventID, std::string_view token,
                                  std::string_view boundary) {
    platform::URLRequest request(base.appendingPathComponent("api").appendingPathComponent("alert"));
    request.httpMethod = "POST";
    request.timeoutInterval = 60;
    // Four scaled photos go in minutes on a slow line; an answer that trickles fails here and is retried.
    request.wholeTimeoutInterval = kAlertWholeTimeout;
    request.setValue("Bearer " + std::string(token), "Authorization");
    request.setValue("multipart/form-data; boundary=" + std::string(boundary), "Content-Type");
    request.setValue(eventID.uuidString(), "X-Vestagon-Alert");
    return request;
}

std::optional<std::string> readBoundary(const std::filesystem::path& body) {
    std::ifstream in(body, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head(kBoundarySearch, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in.bad()) return std::nullopt;
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (!validUTF8(head)) return std::nullopt;
    if (head.rfind("--", 0) != 0) return std::nullopt;
    auto lineEnd = head.find(kCRLF);
    if (lineEnd == std::string::npos) return std::nullopt;
    std::string candidate = head.substr(2, lineEnd - 2);
    // The boundary goes into a header when the body is sent again: only this program's own form passes.
    constexpr std::size_t uuidLength = 36;
    if (candidate.size() != kBoundaryHead.size() + uuidLength || candidate.rfind(kBoundaryHead, 0) != 0)
        return std::nullopt;
    if (!platform::UUID::parse(std::string_view(candidate).substr(kBoundaryHead.size()))) return std::nullopt;
    return candidate;
}

bool isAlertBodyName(std::string_view name) {
    constexpr std::string_view head = "alert-";
    constexpr std::string_view tail = ".multipart";
    if (name.size() <= head.size() + tail.size()) return false;
    if (name.substr(0, head.size()) != head || name.substr(name.size() - tail.size()) != tail) return false;
    return platform::UUID::parse(name.substr(head.size(), name.size() - head.size() - tail.size())).has_value();
}

std::string newAlertBodyName() { return "alert-" + platform::UUID::random().uuidString() + ".multipart"; }

std::optional<AlertTaskInfo> parseAlertTaskDescription(const std::optional<std::string>& description) {
    if (!description) return std::nullopt;
    std::vector<std::string_view> pieces;
    std::string_view text = *description;
    auto bar = text.find('|');
    if (bar == std::string_view::npos) {
        if (!text.empty()) pieces.push_back(text);
    } else {
        if (bar > 0) pieces.push_back(text.substr(0, bar));
        if (bar + 1 < text.size()) pieces.push_back(text.substr(bar + 1));
    }
    if (pieces.size() != 2) return std::nullopt;
    auto id = platform::UUID::parse(pieces[0]);
    if (!id) return std::nullopt;
    return AlertTaskInfo{*id, std::filesystem::path(std::string(pieces[1]))};
}

std::string alertTaskDescription(const platform::UUID& eventID, const std::filesystem::path& body) {
    return eventID.uuidString() + "|" + body.string();
}

bool isResendableError(int code) {
    using E = platform::URLError;
    constexpr std::array<int, 7> codes = {E::fileDoesNotExist,    E::noPermissionsToReadFile, E::cannotOpenFile,
                                          E::cannotConnectToHost, E::notConnectedToInternet,  E::cannotFindHost,
                                          E::dnsLookupFailed};
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace vestagon
