#pragma once
// The one translation from libcurl's result codes (and from errors of upload files) to URL-loading
// error numbers.
#include <curl/curl.h>

#include <string>

#include "platform/net/URLError.h"

namespace platform {

struct CurlFailure {
    CURLcode code = CURLE_OK;
    long osErrno = 0;           // CURLINFO_OS_ERRNO: why a connect failed
    bool loopbackHost = false;  // the request went to this computer: never "not connected"
    std::string detail;         // libcurl's error text
};

/// The URL error for a failed transfer. Resolving or connecting fails with "not connected to internet"
/// when the network is unreachable or this computer has no network interface up, as the platform reports it.
URLError urlErrorForCurl(const CurlFailure& failure);

/// The table alone, without the look at the network: the error number for a libcurl code.
int urlErrorCodeForCurlCode(CURLcode code);

/// The error for a file that an upload cannot read, from the errno of opening or reading it.
URLError urlErrorForFile(int osErrno);

/// True when some interface other than loopback is up and has an address.
bool hasNetworkInterface();

}  // namespace platform
