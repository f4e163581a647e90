#include "platform/media/FFmpegLibrary.h"

#include <cstdlib>
#include <string_view>

namespace platform::ffmpeg {

namespace {

Functions table;

}  // namespace

#define VESTAGON_SONAME(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)

LoadedLibrary& library() {
    // The major versions of the headers compiled against: another major version is another interface. Each
    // library is opened after those it needs. Every FFmpeg object and thread lives within a Use, so none is left
    // to call into the libraries when they close.
    static LoadedLibrary ffmpeg({.name = "FFmpeg",
                                 // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): each name is joined by the macro
                                 .sonames = {VESTAGON_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),
                                             VESTAGON_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
                                             VESTAGON_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),
                                             VESTAGON_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
                                             VESTAGON_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)},
                                 .bind =
                                     [](const LoadedLibrary::Find& find) {
                                         if (!(true VESTAGON_FFMPEG_FUNCTIONS(VESTAGON_LIBRARY_BIND))) return false;
                                         // FFmpeg's own lines only when the debug setting asks.
                                         const char* debug = std::getenv("VESTAGON_LOG_DEBUG");
                                         table.av_log_set_level(debug && std::string_view(debug) == "1" ? AV_LOG_ERROR
                                                                                                        : AV_LOG_QUIET);
                                         return true;
                                     },
                                 .unloadDelay = unloadDelay});
    return ffmpeg;
}

#undef VESTAGON_SONAME

const Functions& fn() { return table; }

}  // namespace platform::ffmpeg
