#include "platform/net/CurlErrorMap.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/net/CurlLibrary.h"

namespace platform {

namespace {

struct Row {
    CURLcode curl;
    int url;
};

// Codes not listed here give URLError::unknown.
constexpr Row kTable[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, URLError::unsupportedURL},
    {CURLE_URL_MALFORMAT, URLError::badURL},
    {CURLE_COULDNT_RESOLVE_PROXY, URLError::cannotFindHost},
    {CURLE_COULDNT_RESOLVE_HOST, URLError::cannotFindHost},
    {CURLE_COULDNT_CONNECT, URLError::cannotConnectToHost},
    {CURLE_WEIRD_SERVER_REPLY, URLError::cannotParseResponse},
    {CURLE_PARTIAL_FILE, URLError::networkConnectionLost},
    {CURLE_HTTP2, URLError::networkConnectionLost},
    {CURLE_HTTP2_STREAM, URLError::networkConnectionLost},
    {CURLE_HTTP3, URLError::networkConnectionLost},
    {CURLE_READ_ERROR, URLError::cannotOpenFile},
    {CURLE_OPERATION_TIMEDOUT, URLError::timedOut},
    {CURLE_RANGE_ERROR, URLError::badServerResponse},
    {CURLE_ABORTED_BY_CALLBACK, URLError::cancelled},
    {CURLE_TOO_MANY_REDIRECTS, URLError::httpTooManyRedirects},
    {CURLE_GOT_NOTHING, URLError::networkConnectionLost},
    {CURLE_SEND_ERROR, URLError::networkConnectionLost},
    {CURLE_RECV_ERROR, URLError::networkConnectionLost},
    {CURLE_SSL_CONNECT_ERROR, URLError::secureConnectionFailed},
    {CURLE_SSL_ENGINE_NOTFOUND, URLError::secureConnectionFailed},
    {CURLE_SSL_ENGINE_SETFAILED, URLError::secureConnectionFailed},
    {CURLE_SSL_CERTPROBLEM, URLError::secureConnectionFailed},
    {CURLE_SSL_CIPHER, URLError::secureConnectionFailed},
    {CURLE_SSL_CACERT_BADFILE, URLError::secureConnectionFailed},
    {CURLE_SSL_SHUTDOWN_FAILED, URLError::secureConnectionFailed},
    {CURLE_SSL_CRL_BADFILE, URLError::secureConnectionFailed},
    {CURLE_SSL_ISSUER_ERROR, URLError::secureConnectionFailed},
    {CURLE_USE_SSL_FAILED, URLError::secureConnectionFailed},
    {CURLE_PEER_FAILED_VERIFICATION, URLError::serverCertificateUntrusted},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, URLError::serverCertificateUntrusted},
    {CURLE_SSL_INVALIDCERTSTATUS, URLError::serverCertificateUntrusted},
    {CURLE_FILESIZE_EXCEEDED, URLError::dataLengthExceedsMaximum},
    {CURLE_BAD_CONTENT_ENCODING, URLError::cannotDecodeContentData},
    {CURLE_LOGIN_DENIED, URLError::userAuthenticationRequired},
    {CURLE_AUTH_ERROR, URLError::userAuthenticationRequired},
};

bool unreachableErrno(long e) { return e == ENETUNREACH || e == ENETDOWN; }

}  // namespace

int urlErrorCodeForCurlCode(CURLcode code) {
    for (const auto& row : kTable)
        if (row.curl == code) return row.url;
    return URLError::unknown;
}

bool hasNetworkInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return true;  // cannot tell: do not claim to be offline
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
        if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
        int family = a->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
}

URLError urlErrorForCurl(const CurlFailure& failure) {
    int code = urlErrorCodeForCurlCode(failure.code);
    bool reaching = failure.code == CURLE_COULDNT_RESOLVE_HOST || failure.code == CURLE_COULDNT_CONNECT;
    if (reaching && !failure.loopbackHost && (unreachableErrno(failure.osErrno) || !hasNetworkInterface()))
        code = URLError::notConnectedToInternet;
    std::string message = failure.detail;
    if (message.empty()) {
        curl::Use library;
        message = library.ok() ? curl::fn().curl_easy_strerror(failure.code)
                               : "libcurl error " + std::to_string(static_cast<int>(failure.code));
    }
    return URLError{code, std::move(message)};
}

URLError urlErrorForFile(int osErrno) {
    int code = URLError::cannotOpenFile;
    if (osErrno == ENOENT || osErrno == ENOTDIR) code = URLError::fileDoesNotExist;
    if (osErrno == EISDIR) code = URLError::fileIsDirectory;
    if (osErrno == EACCES || osErrno == EPERM) code = URLError::noPermissionsToReadFile;
    return URLError{code, std::string("upload file: ") + std::strerror(osErrno)};
}

}  // namespace platform
