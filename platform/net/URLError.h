#pragma once
// The error of a transfer that ended without a complete answer, with the URL-loading error numbers that
// callers compare against (cancelled -999, timed out -1001, not connected -1009 ...).
#include <string>
#include <string_view>

namespace platform {

struct URLError {
    /// The error domain of every URL-loading error, as callers log and compare it.
    static constexpr std::string_view domain = "NSURLErrorDomain";

    enum Code : int {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        dnsLookupFailed = -1006,
        httpTooManyRedirects = -1007,
        resourceUnavailable = -1008,
        notConnectedToInternet = -1009,
        badServerResponse = -1011,
        userAuthenticationRequired = -1013,
        cannotDecodeContentData = -1016,
        cannotParseResponse = -1017,
        dataNotAllowed = -1020,
        fileDoesNotExist = -1100,
        fileIsDirectory = -1101,
        noPermissionsToReadFile = -1102,
        dataLengthExceedsMaximum = -1103,
        secureConnectionFailed = -1200,
        serverCertificateUntrusted = -1202,
        cannotOpenFile = -3001,
    };

    int code = unknown;
    /// A short English description for logs; never shown as the system's own text.
    std::string message;

    bool operator==(const URLError& other) const { return code == other.code; }
};

}  // namespace platform
