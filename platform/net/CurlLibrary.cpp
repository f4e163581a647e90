#include "platform/net/CurlLibrary.h"

namespace platform::curl {

namespace {

Functions table;

}  // namespace

LoadedLibrary& library() {
    static LoadedLibrary curl({.name = "libcurl",
                               .sonames = {VESTAGON_SONAME_CURL},
                               .bind =
                                   [](const LoadedLibrary::Find& find) {
                                       return true VESTAGON_CURL_FUNCTIONS(VESTAGON_LIBRARY_BIND) &&
                                              table.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
                                   },
                               .beforeClose = [] { table.curl_global_cleanup(); },
                               .keepThreadLocalLibraries = LoadedLibrary::underLeakChecker});
    return curl;
}

const Functions& fn() { return table; }

}  // namespace platform::curl
