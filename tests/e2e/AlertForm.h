#pragma once
// What the service makes of a received e-mail alert and check-in: the alert's multipart body read by
// Python's own e-mail package (multipart_form.py), a JSON body read as JSON. Header only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "tests/Kestrane/vault/NodeOpener.h"
#include "tests/support/FakeWebService.h"

namespace e2e {

using Request = testsupport::FakeWebService::Request;

/// {"fields": {...}, "files": [...], "unnamed": n, "defects": [...]} of the alert's body; null when it did
/// not parse. The body is written to `folder` for the parser; with `saveFiles`, each file's payload too, at
/// the path its entry's "saved" names.
inline platform::Json alertForm(const Request& alert, const std::filesystem::path& folder, bool saveFiles = false) {
    auto body = folder / "alert-body.multipart";
    if (!platform::writeFileAtomically(body, std::string_view(alert.body)).ok()) return nullptr;
    std::vector<std::string> args{VESTAGON_SOURCE_DIR "/tests/e2e/multipart_form.py", body.string(),
                                  alert.header("Content-Type").value_or("")};
    if (saveFiles) args.push_back(folder.string());
    auto outcome = vaulttest::runNode("/usr/bin/python3", args);
    if (outcome.status != 0) return nullptr;
    auto parsed = platform::Json::parse(outcome.out, nullptr, false);
    return parsed.is_discarded() ? platform::Json(nullptr) : parsed;
}

/// A JSON request body; null when it is not JSON.
inline platform::Json jsonBody(const Request& request) {
    auto parsed = platform::Json::parse(request.body, nullptr, false);
    return parsed.is_discarded() ? platform::Json(nullptr) : parsed;
}

inline std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

/// Position of the first request to `path` at or after `from` in `all`; none when there is none.
inline std::optional<std::size_t> firstAt(const std::vector<Request>& all, const std::string& path,
                                          std::size_t from = 0) {
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].path == path) return i;
    return std::nullopt;
}

/// Seconds from `start` to when the request arrived.
inline double secondsSince(std::chrono::steady_clock::time_point start, const Request& request) {
    return std::chrono::duration<double>(request.receivedAt - start).count();
}

/// `at` as state.json writes dates (ISO 8601, whole seconds, "Z").
inline std::string stateDate(std::time_t at) {
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

/// The time an hour ago as state.json writes it: a kept unlock of then is within every retention.
inline std::string anHourAgo() { return stateDate(std::time(nullptr) - 3600); }

/// A state.json of one unlock of an hour ago that the owner confirmed, with `members` (JSON, from a comma)
/// added to its record.
inline std::string oneResolvedUnlock(const std::string& eventId, const std::string& members = "") {
    return R"({"events":[{"id":")" + eventId + R"(","date":")" + anHourAgo() +
           R"(","photoFiles":[],"wrongPINs":0,"wrongAnswers":0,"alert":"none","vault":"none","resolved":true)" +
           members + "}]}";
}

/// The unlock of that id in state.json's list; null when it is not listed.
inline platform::Json unlockIn(const platform::Json& state, const std::string& eventId) {
    if (!state.is_object() || !state.contains("events") || !state["events"].is_array()) return nullptr;
    for (const auto& e : state["events"])
        if (e.is_object() && e.value("id", std::string()) == upper(eventId)) return e;
    return nullptr;
}

}  // namespace e2e
