#pragma once
// libcurl, loaded on first use and let go a while after the last: its chain of libraries (TLS, HTTP/2,
// international names, directory and Kerberos clients) stays off the program's start and leaves once requests
// are over. What of the chain must not be unloaded stays: OpenSSL's TLS library and p11-kit, which keep
// themselves loaded, and under the leak checker GnuTLS and com_err, which have thread-local storage (see
// LoadedLibrary.h). Internal to platform/net: every call into libcurl goes through curl::fn(), within the life of
// a curl::Use whose ok() is true. The library's global set-up runs as it loads and its clean-up before it goes.
// The transfer thread opens it with its first transfer and closes it as it ends for want of work (CurlEngine.h);
// the requests' URLs, plain, are built without it (URL.h), so that a check-in never loads it on the main actor.
#include <curl/curl.h>

// libcurl's type-checking macros would take over the table's members of these names.
#undef curl_easy_setopt
#undef curl_easy_getinfo

#include "platform/foundation/LoadedLibrary.h"

namespace platform::curl {

// Every libcurl function the net code calls.
// clang-format off
#define VESTAGON_CURL_FUNCTIONS(X)                                                                            \
    X(curl_easy_cleanup) X(curl_easy_getinfo) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_strerror)      \
    X(curl_free) X(curl_global_cleanup) X(curl_global_init) X(curl_multi_add_handle) X(curl_multi_cleanup)    \
    X(curl_multi_info_read) X(curl_multi_init) X(curl_multi_perform) X(curl_multi_poll)                       \
    X(curl_multi_remove_handle) X(curl_multi_timeout) X(curl_multi_wakeup) X(curl_slist_append)               \
    X(curl_slist_free_all) X(curl_url) X(curl_url_cleanup) X(curl_url_get) X(curl_url_set)
// clang-format on

struct Functions {
    VESTAGON_CURL_FUNCTIONS(VESTAGON_LIBRARY_SLOT)
};

LoadedLibrary& library();

/// Keeps libcurl loaded for its life (any thread); ok() false, logged, when it is missing.
class Use : public LoadedLibrary::Use {
public:
    Use() : LoadedLibrary::Use(library()) {}
};

/// The functions: only within the life of a Use whose ok() is true.
const Functions& fn();

}  // namespace platform::curl
