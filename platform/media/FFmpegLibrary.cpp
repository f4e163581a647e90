#include "platform/media/FFmpegLibrary.h"

#include <cstdlib>
#include <string_view>

namespace platform::ffmpeg {

namespace {

Functions table;

}  // namespace

// The sonames are those of the headers compiled against: another major version is another interface.
#define VESTAGON_HEADER_SONAME(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)
static_assert(std::string_view(VESTAGON_SONAME_AVUTIL) == VESTAGON_HEADER_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR));
static_assert(std::string_view(VESTAGON_SONAME_SWRESAMPLE) ==
              VESTAGON_HEADER_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR));
static_assert(std::string_view(VESTAGON_SONAME_SWSCALE) == VESTAGON_HEADER_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR));
static_assert(std::string_view(VESTAGON_SONAME_AVCODEC) == VESTAGON_HEADER_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR));
static_assert(std::string_view(VESTAGON_SONAME_AVFORMAT) ==
              VESTAGON_HEADER_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR));
#undef VESTAGON_HEADER_SONAME

LoadedLibrary& library() {
    // Each library is opened after those it needs. Every FFmpeg object and thread lives within a Use, so none is
    // left to call into the libraries when they close.
    static LoadedLibrary ffmpeg(
        {.name = "FFmpeg",
         .sonames = {VESTAGON_SONAME_AVUTIL, VESTAGON_SONAME_SWRESAMPLE, VESTAGON_SONAME_SWSCALE,
                     VESTAGON_SONAME_AVCODEC, VESTAGON_SONAME_AVFORMAT},
         .bind =
             [](const LoadedLibrary::Find& find) {
                 if (!(true VESTAGON_FFMPEG_FUNCTIONS(VESTAGON_LIBRARY_BIND))) return false;
                 // FFmpeg's own lines only when the debug setting asks.
                 const char* debug = std::getenv("VESTAGON_LOG_DEBUG");
                 table.av_log_set_level(debug && std::string_view(debug) == "1" ? AV_LOG_ERROR : AV_LOG_QUIET);
                 return true;
             },
         .unloadDelay = unloadDelay});
    return ffmpeg;
}

const Functions& fn() { return table; }

}  // namespace platform::ffmpeg
