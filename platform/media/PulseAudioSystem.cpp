#include "platform/media/PulseAudioSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "platform/foundation/Logger.h"
#include "platform/media/PulseLibrary.h"
#include "platform/runtime/Runtime.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("audio");
    return logger;
}

/// What a sink read tells the alarm.
struct SinkInfo {
    std::uint32_t index = 0;
    std::string name;
    bool builtIn = false;
    pa_cvolume volume{};
    bool muted = false;
};

bool analogPort(const pa_sink_port_info* port) {
    if (!port) return false;
    switch (port->type) {
        case PA_DEVICE_PORT_TYPE_SPEAKER:
        case PA_DEVICE_PORT_TYPE_HEADPHONES:
        case PA_DEVICE_PORT_TYPE_LINE:
        case PA_DEVICE_PORT_TYPE_ANALOG:
        case PA_DEVICE_PORT_TYPE_EARPIECE:
        case PA_DEVICE_PORT_TYPE_HEADSET: return true;
        default: break;
    }
    return port->name && std::strncmp(port->name, "analog-", 7) == 0;
}

bool builtInSink(const pa_sink_info* info) {
    const char* formFactor = pulse::fn().pa_proplist_gets(info->proplist, PA_PROP_DEVICE_FORM_FACTOR);
    if (formFactor) return std::strcmp(formFactor, "internal") == 0;
    const char* bus = pulse::fn().pa_proplist_gets(info->proplist, PA_PROP_DEVICE_BUS);
    bool localBus = bus && (std::strcmp(bus, "pci") == 0 || std::strcmp(bus, "platform") == 0);
    return localBus && analogPort(info->active_port);
}

SinkInfo sinkInfo(const pa_sink_info* info) {
    return {info->index, info->name ? info->name : "", builtInSink(info), info->volume, info->mute != 0};
}

pa_volume_t toVolume(float value) {
    double v = std::clamp(static_cast<double>(value), 0.0, static_cast<double>(PA_VOLUME_MAX) / PA_VOLUME_NORM);
    return static_cast<pa_volume_t>(std::lround(v * PA_VOLUME_NORM));
}

}  // namespace

// One context on libpulse's threaded main loop. Every member is touched with the loop locked.
struct PulseAudioSystem::Connection {
    pulse::Use library;  // first: it goes last
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    int timeoutMs = 2000;
    /// Each sink's channel volumes at its last volume read.
    std::map<std::uint32_t, pa_cvolume> shapes;

    ~Connection() {
        if (loop) pulse::fn().pa_threaded_mainloop_stop(loop);
        if (context) {
            pulse::fn().pa_context_disconnect(context);
            pulse::fn().pa_context_unref(context);
        }
        if (loop) pulse::fn().pa_threaded_mainloop_free(loop);
    }

    struct Lock {
        explicit Lock(pa_threaded_mainloop* l) : loop(l) { pulse::fn().pa_threaded_mainloop_lock(loop); }
        ~Lock() { pulse::fn().pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    bool ready() const { return context && pulse::fn().pa_context_get_state(context) == PA_CONTEXT_READY; }

    static void signal(void* userdata) {
        pulse::fn().pa_threaded_mainloop_signal(static_cast<Connection*>(userdata)->loop, 0);
    }

    /// Waits (loop locked) until `done` holds or the time limit passed; answers done().
    bool waitFor(const std::function<bool()>& done) {
        bool timedOut = false;
        pa_time_event* limit = nullptr;
        auto* api = pulse::fn().pa_threaded_mainloop_get_api(loop);
        struct Limit {
            Connection* self;
            bool* timedOut;
        } state{this, &timedOut};
        timeval when{};
        pulse::fn().pa_gettimeofday(&when);
        pulse::fn().pa_timeval_add(&when, static_cast<pa_usec_t>(timeoutMs) * PA_USEC_PER_MSEC);
        limit = api->time_new(
            api, &when,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
                auto* s = static_cast<Limit*>(userdata);
                *s->timedOut = true;
                signal(s->self);
            },
            &state);
        while (!done() && !timedOut) pulse::fn().pa_threaded_mainloop_wait(loop);
        api->time_free(limit);
        return done();
    }

    /// Runs an operation to its end (loop locked); false when it failed or took too long.
    bool finish(pa_operation* op) {
        if (!op) return false;
        bool ended = waitFor(
            [&] { return pulse::fn().pa_operation_get_state(op) != PA_OPERATION_RUNNING || !ready(); });
        bool ok = ended && pulse::fn().pa_operation_get_state(op) == PA_OPERATION_DONE;
        if (pulse::fn().pa_operation_get_state(op) == PA_OPERATION_RUNNING) pulse::fn().pa_operation_cancel(op);
        pulse::fn().pa_operation_unref(op);
        return ok;
    }

    static std::shared_ptr<Connection> open(const std::string& server, int timeoutMs) {
        auto c = std::make_shared<Connection>();
        c->timeoutMs = timeoutMs;
        if (!c->library.ok()) return nullptr;
        c->loop = pulse::fn().pa_threaded_mainloop_new();
        if (!c->loop) return nullptr;
        c->context = pulse::fn().pa_context_new(pulse::fn().pa_threaded_mainloop_get_api(c->loop), "Vestagon");
        if (!c->context) return nullptr;
        pulse::fn().pa_context_set_state_callback(
            c->context, [](pa_context*, void* userdata) { signal(userdata); }, c.get());
        if (pulse::fn().pa_threaded_mainloop_start(c->loop) < 0) return nullptr;
        Lock lock(c->loop);
        if (pulse::fn().pa_context_connect(c->context, server.empty() ? nullptr : server.c_str(),
                                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return nullptr;
        bool ready = c->waitFor([&] {
            auto state = pulse::fn().pa_context_get_state(c->context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!ready || !c->ready()) return nullptr;
        return c;
    }

    /// Every sink (loop locked); none when the list could not be read.
    std::optional<std::vector<SinkInfo>> sinks() {
        struct Collect {
            Connection* self;
            std::vector<SinkInfo> found;
        } collect{this, {}};
        pa_operation* op = pulse::fn().pa_context_get_sink_info_list(
            context,
            [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
                auto* c = static_cast<Collect*>(userdata);
                if (eol == 0 && info) c->found.push_back(sinkInfo(info));
                if (eol != 0) signal(c->self);
            },
            &collect);
        if (!finish(op)) return std::nullopt;
        return collect.found;
    }

    std::optional<SinkInfo> sink(std::uint32_t index) {
        struct One {
            Connection* self;
            std::optional<SinkInfo> found;
        } one{this, std::nullopt};
        pa_operation* op = pulse::fn().pa_context_get_sink_info_by_index(
            context, index,
            [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
                auto* o = static_cast<One*>(userdata);
                if (eol == 0 && info) o->found = sinkInfo(info);
                if (eol != 0) signal(o->self);
            },
            &one);
        if (!finish(op)) return std::nullopt;
        return one.found;
    }

    bool succeeded(pa_operation* op, bool& success) { return finish(op) && success; }

    static void successCallback(pa_context*, int ok, void* userdata) {
        auto* pair = static_cast<std::pair<Connection*, bool>*>(userdata);
        pair->second = ok != 0;
        signal(pair->first);
    }
};

PulseAudioSystem::PulseAudioSystem(Options options) : options_(std::move(options)) {}

PulseAudioSystem::~PulseAudioSystem() = default;

namespace {

/// The connection, made again when there is none or the server went; none without a server.
std::shared_ptr<PulseAudioSystem::Connection> connected(std::shared_ptr<PulseAudioSystem::Connection>& held,
                                                        const std::string& server, int timeoutMs) {
    if (held) {
        PulseAudioSystem::Connection::Lock lock(held->loop);
        if (held->ready()) return held;
    }
    bool hadOne = held != nullptr;
    held = PulseAudioSystem::Connection::open(server, timeoutMs);
    if (!held && hadOne) log().error("audio: the sound server can't be reached");
    return held;
}

}  // namespace

std::shared_ptr<PulseAudioSystem::Connection> PulseAudioSystem::connection() {
    auto c = connected(connection_, options_.server, options_.timeoutMs);
    if (!c || !platform::hasRuntime()) return c;
    lastUse_ = platform::clockSeconds(ClockKind::uptime);
    if (!releaseScheduled_) {
        releaseScheduled_ = true;
        releaseWhenIdle(lifetime_, lastUse_ + idleRelease);
    }
    return c;
}

void PulseAudioSystem::releaseWhenIdle(std::weak_ptr<PulseAudioSystem*> self, double at) {
    platform::runtime().loop().schedule(ClockKind::uptime, at, [self = std::move(self)] {
        auto held = self.lock();
        if (!held) return;
        PulseAudioSystem& audio = **held;
        const double now = platform::clockSeconds(ClockKind::uptime);
        // Used since, or a sound still playing (it holds the connection too): look again later.
        if (audio.lastUse_ + idleRelease > now || (audio.connection_ && audio.connection_.use_count() > 1)) {
            releaseWhenIdle(self, std::max(audio.lastUse_, now) + idleRelease);
            return;
        }
        audio.connection_.reset();
        audio.releaseScheduled_ = false;
    });
}

std::optional<std::vector<AudioDevice>> PulseAudioSystem::devices() {
    auto c = connection();
    if (!c) return std::nullopt;
    Connection::Lock lock(c->loop);
    auto sinks = c->sinks();
    if (!sinks) return std::nullopt;
    std::vector<AudioDevice> list;
    for (const auto& s : *sinks) list.push_back({s.index, s.name, s.builtIn, true});
    return list;
}

std::optional<AudioDeviceID> PulseAudioSystem::defaultOutput() {
    auto c = connection();
    if (!c) return std::nullopt;
    Connection::Lock lock(c->loop);
    struct Name {
        Connection* self;
        std::optional<std::string> name;
    } asked{c.get(), std::nullopt};
    pa_operation* op = pulse::fn().pa_context_get_server_info(
        c->context,
        [](pa_context*, const pa_server_info* info, void* userdata) {
            auto* n = static_cast<Name*>(userdata);
            if (info && info->default_sink_name) n->name = info->default_sink_name;
            Connection::signal(n->self);
        },
        &asked);
    if (!c->finish(op) || !asked.name) return std::nullopt;
    auto sinks = c->sinks();
    if (!sinks) return std::nullopt;
    for (const auto& s : *sinks)
        if (s.name == *asked.name) return s.index;
    return std::nullopt;
}

bool PulseAudioSystem::hasVolume(AudioDeviceID device, std::uint32_t element) {
    if (element != 0) return false;
    auto c = connection();
    if (!c) return false;
    Connection::Lock lock(c->loop);
    return c->sink(device).has_value();
}

std::optional<float> PulseAudioSystem::volume(AudioDeviceID device, std::uint32_t element) {
    if (element != 0) return std::nullopt;
    auto c = connection();
    if (!c) return std::nullopt;
    Connection::Lock lock(c->loop);
    auto s = c->sink(device);
    if (!s) return std::nullopt;
    c->shapes[device] = s->volume;
    return static_cast<float>(static_cast<double>(pulse::fn().pa_cvolume_max(&s->volume)) / PA_VOLUME_NORM);
}

bool PulseAudioSystem::setVolume(AudioDeviceID device, std::uint32_t element, float value) {
    if (element != 0) return false;
    auto c = connection();
    if (!c) return false;
    Connection::Lock lock(c->loop);
    auto s = c->sink(device);
    if (!s) return false;
    pa_cvolume levels = s->volume;
    // The channels as they were last read: writing the level read puts them back exactly, whatever was
    // changed in between.
    if (auto shape = c->shapes.find(device); shape != c->shapes.end() && shape->second.channels == levels.channels)
        levels = shape->second;
    pa_volume_t target = toVolume(value);
    // Scaling keeps the balance between the channels; a sink at silence has no balance left to keep.
    if (pulse::fn().pa_cvolume_max(&levels) == PA_VOLUME_MUTED)
        pulse::fn().pa_cvolume_set(&levels, levels.channels, target);
    else
        pulse::fn().pa_cvolume_scale(&levels, target);
    std::pair<Connection*, bool> result{c.get(), false};
    return c->succeeded(pulse::fn().pa_context_set_sink_volume_by_index(c->context, device, &levels,
                                                                        Connection::successCallback, &result),
                        result.second);
}

bool PulseAudioSystem::hasMute(AudioDeviceID device) { return hasVolume(device, 0); }

std::optional<std::uint32_t> PulseAudioSystem::mute(AudioDeviceID device) {
    auto c = connection();
    if (!c) return std::nullopt;
    Connection::Lock lock(c->loop);
    auto s = c->sink(device);
    if (!s) return std::nullopt;
    return s->muted ? 1u : 0u;
}

bool PulseAudioSystem::setMute(AudioDeviceID device, std::uint32_t muted) {
    auto c = connection();
    if (!c) return false;
    Connection::Lock lock(c->loop);
    std::pair<Connection*, bool> result{c.get(), false};
    return c->succeeded(pulse::fn().pa_context_set_sink_mute_by_index(c->context, device, muted != 0 ? 1 : 0,
                                                                      Connection::successCallback, &result),
                        result.second);
}

namespace {

// A playback stream that loops its sound from memory; fed on libpulse's thread.
class PulseLoop final : public LoopingSound {
public:
    PulseLoop(std::shared_ptr<PulseAudioSystem::Connection> c, SoundData sound)
        : connection_(std::move(c)), sound_(std::move(sound)) {}
    ~PulseLoop() override { stop(); }

    bool begin(const std::optional<std::string>& sinkName) {
        PulseAudioSystem::Connection::Lock lock(connection_->loop);
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(sound_.sampleRate),
                            static_cast<std::uint8_t>(sound_.channels)};
        if (!pulse::fn().pa_sample_spec_valid(&spec)) return false;
        stream_ = pulse::fn().pa_stream_new(connection_->context, "Vestagon alarm", &spec, nullptr);
        if (!stream_) return false;
        pulse::fn().pa_stream_set_state_callback(
            stream_,
            [](pa_stream*, void* userdata) {
                PulseAudioSystem::Connection::signal(static_cast<PulseLoop*>(userdata)->connection_.get());
            },
            this);
        pulse::fn().pa_stream_set_write_callback(
            stream_,
            [](pa_stream* s, size_t bytes, void* userdata) { static_cast<PulseLoop*>(userdata)->feed(s, bytes); },
            this);
        if (pulse::fn().pa_stream_connect_playback(stream_, sinkName ? sinkName->c_str() : nullptr, nullptr,
                                                   PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
            return false;
        connection_->waitFor([&] {
            auto state = pulse::fn().pa_stream_get_state(stream_);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        return pulse::fn().pa_stream_get_state(stream_) == PA_STREAM_READY;
    }

    bool isRunning() const override {
        PulseAudioSystem::Connection::Lock lock(connection_->loop);
        return stream_ && connection_->ready() && pulse::fn().pa_stream_get_state(stream_) == PA_STREAM_READY;
    }

    void stop() override {
        PulseAudioSystem::Connection::Lock lock(connection_->loop);
        if (!stream_) return;
        pulse::fn().pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pulse::fn().pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pulse::fn().pa_stream_disconnect(stream_);
        pulse::fn().pa_stream_unref(stream_);
        stream_ = nullptr;
    }

private:
    // The write callback: fills what the server asks for, wrapping round to the start of the sound.
    void feed(pa_stream* s, size_t bytes) {
        const std::size_t total = sound_.samples.size();
        const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(sound_.channels);
        bytes -= bytes % frameBytes;
        while (bytes > 0) {
            void* data = nullptr;
            size_t chunk = bytes;
            if (pulse::fn().pa_stream_begin_write(s, &data, &chunk) < 0 || !data) return;
            chunk -= chunk % frameBytes;
            if (chunk == 0) return;
            auto* out = static_cast<float*>(data);
            std::size_t count = chunk / sizeof(float);
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = sound_.samples[position_];
                position_ = (position_ + 1) % total;
            }
            if (pulse::fn().pa_stream_write(s, data, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
            bytes -= chunk;
        }
    }

    std::shared_ptr<PulseAudioSystem::Connection> connection_;
    SoundData sound_;
    pa_stream* stream_ = nullptr;
    std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<LoopingSound> PulseAudioSystem::playLoop(const SoundData& sound, std::optional<AudioDeviceID> device) {
    if (sound.samples.empty() || sound.channels <= 0) return nullptr;
    auto c = connection();
    if (!c) return nullptr;
    std::optional<std::string> sinkName;
    if (device) {
        Connection::Lock lock(c->loop);
        if (auto s = c->sink(*device)) sinkName = s->name;
    }
    auto loop = std::make_unique<PulseLoop>(c, sound);
    if (!loop->begin(sinkName)) return nullptr;
    return loop;
}

}  // namespace platform
