#pragma once
// libpulse and libpulse-simple, loaded for a sound (the alarm, a clip's microphone) and let go a while after
// the last: a guard at rest maps neither. Internal to platform/media: every call into them goes through
// pulse::fn(), within the life of a pulse::Use whose ok() is true.
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include "platform/foundation/LoadedLibrary.h"

namespace platform::pulse {

// Every libpulse function the media code calls.
// clang-format off
#define VESTAGON_PULSE_FUNCTIONS(X)                                                                           \
    X(pa_context_connect) X(pa_context_disconnect) X(pa_context_get_server_info)                              \
    X(pa_context_get_sink_info_by_index) X(pa_context_get_sink_info_list) X(pa_context_get_state)             \
    X(pa_context_new) X(pa_context_set_sink_mute_by_index) X(pa_context_set_sink_volume_by_index)             \
    X(pa_context_set_state_callback) X(pa_context_unref) X(pa_cvolume_max) X(pa_cvolume_scale)                \
    X(pa_cvolume_set) X(pa_gettimeofday) X(pa_operation_cancel) X(pa_operation_get_state)                     \
    X(pa_operation_unref) X(pa_proplist_gets) X(pa_sample_spec_valid) X(pa_stream_begin_write)                \
    X(pa_stream_connect_playback) X(pa_stream_disconnect) X(pa_stream_get_state) X(pa_stream_new)            \
    X(pa_stream_set_state_callback) X(pa_stream_set_write_callback) X(pa_stream_unref) X(pa_stream_write)     \
    X(pa_threaded_mainloop_free) X(pa_threaded_mainloop_get_api) X(pa_threaded_mainloop_lock)                 \
    X(pa_threaded_mainloop_new) X(pa_threaded_mainloop_signal) X(pa_threaded_mainloop_start)                  \
    X(pa_threaded_mainloop_stop) X(pa_threaded_mainloop_unlock) X(pa_threaded_mainloop_wait)                  \
    X(pa_timeval_add) X(pa_simple_new) X(pa_simple_read) X(pa_simple_free)
// clang-format on

struct Functions {
    VESTAGON_PULSE_FUNCTIONS(VESTAGON_LIBRARY_SLOT)
};

LoadedLibrary& library();

/// Keeps the libraries loaded for its life (any thread); ok() false, logged, when they are missing.
class Use : public LoadedLibrary::Use {
public:
    Use() : LoadedLibrary::Use(library()) {}
};

/// The functions: only within the life of a Use whose ok() is true.
const Functions& fn();

}  // namespace platform::pulse
