#pragma once
// FFmpeg's libraries, loaded on first use and unloaded a while after the last use: a guard at rest maps none
// of them (with their codec chain they are the largest part of its resident memory and start-up). Internal to
// platform/media: every call into FFmpeg goes through ffmpeg::fn(), within the life of a Use. The libraries of
// the codec chain that register GLib types stay once loaded (see LoadedLibrary.h).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/foundation/LoadedLibrary.h"

namespace platform::ffmpeg {

// Every FFmpeg function the media code calls.
// clang-format off
#define VESTAGON_FFMPEG_FUNCTIONS(X)                                                                         \
    X(av_audio_fifo_alloc) X(av_audio_fifo_free) X(av_audio_fifo_read) X(av_audio_fifo_size)                \
    X(av_audio_fifo_write) X(av_channel_layout_copy) X(av_channel_layout_default) X(av_channel_layout_uninit) \
    X(av_codec_is_encoder) X(av_codec_iterate) X(av_dict_free) X(av_dict_set) X(av_display_rotation_get)    \
    X(av_find_best_stream) X(av_frame_alloc) X(av_frame_clone) X(av_frame_free) X(av_frame_get_buffer)                        \
    X(av_frame_make_writable) X(av_frame_unref) X(av_get_bits_per_pixel) X(av_interleaved_write_frame)      \
    X(av_log_set_level) X(av_opt_set) X(av_packet_alloc) X(av_packet_free) X(av_packet_rescale_ts)          \
    X(av_packet_unref) X(av_pix_fmt_desc_get) X(av_read_frame) X(av_rescale_q) X(av_stream_get_side_data)   \
    X(av_stream_new_side_data) X(av_strerror) X(av_write_trailer) X(avcodec_alloc_context3)                 \
    X(avcodec_find_decoder) X(avcodec_find_encoder) X(avcodec_find_encoder_by_name) X(avcodec_free_context) \
    X(avcodec_get_name) X(avcodec_open2) X(avcodec_parameters_copy) X(avcodec_parameters_from_context)      \
    X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame) \
    X(avcodec_send_packet) X(avformat_alloc_output_context2) X(avformat_close_input)                        \
    X(avformat_find_stream_info) X(avformat_free_context) X(avformat_new_stream) X(avformat_open_input)     \
    X(avformat_query_codec) X(avformat_write_header) X(avio_closep) X(avio_open) X(swr_alloc_set_opts2)     \
    X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init) X(sws_freeContext) X(sws_getCachedContext) \
    X(sws_scale)
// clang-format on

struct Functions {
    VESTAGON_FFMPEG_FUNCTIONS(VESTAGON_LIBRARY_SLOT)
};

/// How long the libraries stay loaded after the last Use ended, in seconds on the uptime clock: a clip's
/// steps follow one another within it, and the guard is back at its resting size soon after.
inline constexpr double unloadDelay = 20.0;

LoadedLibrary& library();

/// Keeps the libraries loaded for its life (any thread); ok() false, logged, when a library or one of its
/// functions is missing (no movie is read or written).
class Use : public LoadedLibrary::Use {
public:
    Use() : LoadedLibrary::Use(library()) {}
};

/// True when the libraries are loaded now; loads nothing.
inline bool isLoaded() { return library().isLoaded(); }
/// The functions: only within the life of a Use whose ok() is true.
const Functions& fn();

}  // namespace platform::ffmpeg
