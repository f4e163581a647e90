#pragma once
// One e-mail alert as it travels: its text fields in their fixed order, its photos scaled for mail, the
// multipart body that carries both, the request that uploads the body file, and reading the boundary back
// from a stored body.
//
// The body is built once in memory and written to a file; the background session uploads the file. Its
// first line is always "--vestagon-<UUID>" and CRLF, so a stored body can be sent again with its boundary.
// Pure functions; the photo scaling decodes and encodes on the caller's thread (at most four photos).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/alerts/AlertSending.h"
#include "platform/foundation/Data.h"
#include "platform/net/URLRequest.h"

namespace vestagon {

/// One text form field.
struct AlertField {
    std::string name;
    std::string value;
    bool operator==(const AlertField&) const = default;
};

/// What the fields need of this computer.
struct AlertDevice {
    std::string timeZone;  // "Europe/Berlin"
    std::string name;      // the display name, sent as it is
};

/// At most this many photos travel with one alert, each at most this long on its longer side.
inline constexpr std::size_t kAlertPhotoLimit = 4;
/// Seconds an alert's upload may take in all before it fails and the retry rules take it.
inline constexpr double kAlertWholeTimeout = 600;
inline constexpr int kAlertPhotoSide = 1280;
inline constexpr int kAlertPhotoQuality = 75;

/// "vestagon-" and a fresh upper-case UUID (45 characters); never quoted.
std::string makeAlertBoundary();

/// A kind names a watched item when, lower-cased with "_" read as "-", it is one of the watched kinds.
bool isWatchedKind(std::string_view kind);

/// A coordinate with exactly five decimals and "." whatever the locale ("52.50000", "-0.00000").
std::string formatCoordinate(double value);

/// The form fields of an alert, in their order; absent fields are left out.
std::vector<AlertField> alertFields(const AlertFacts& facts, const AlertDevice& device);

/// The photo as it is mailed: a JPEG no longer than 1280 pixels on its longer side (never enlarged),
/// re-encoded at quality 75; bytes that cannot be decoded or encoded are sent unchanged.
platform::Data scaleForAlert(const platform::Data& photo);

/// The whole multipart body: the fields, then the first four photos as "photo0".."photo3" named
/// "unlock-1.jpg".."unlock-4.jpg", then the closing line. CRLF line ends throughout.
platform::Data makeAlertBody(std::string_view boundary, const std::vector<AlertField>& fields,
                             const std::vector<platform::Data>& photos);

/// POST "<base>/api/alert", 60 s, bearer, the multipart type with its boundary and "X-Vestagon-Alert".
platform::URLRequest alertRequest(const platform::URL& base, const platform::UUID& eventID, std::string_view token,
                                  std::string_view boundary);

/// The boundary on the first line of a stored body: "vestagon-" and a UUID in its 36-character form, within
/// the first 128 bytes. Any other first line, or a file that cannot be read, gives none.
std::optional<std::string> readBoundary(const std::filesystem::path& body);

/// "alert-<UUID>.multipart", the UUID in either letter case.
bool isAlertBodyName(std::string_view name);
std::string newAlertBodyName();

/// What the task description "<event id>|<body path>" of an alert upload says.
struct AlertTaskInfo {
    platform::UUID eventID;
    std::filesystem::path body;
    bool operator==(const AlertTaskInfo&) const = default;
};
std::optional<AlertTaskInfo> parseAlertTaskDescription(const std::optional<std::string>& description);
std::string alertTaskDescription(const platform::UUID& eventID, const std::filesystem::path& body);

/// The URL-loading errors after which an earlier build's body is sent again from its copy.
bool isResendableError(int code);

}  // namespace vestagon
