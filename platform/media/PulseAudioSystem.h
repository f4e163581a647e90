#pragma once
// The sound server through libpulse (PulseAudio, and PipeWire's server for it): output devices are sinks.
//
// A sink is built in when its form factor says "internal", or else when its active port is an analog one
// on a pci or platform bus. Its volume is element 0 only: read as its loudest channel, written by scaling
// the channels as that read found them, so the balance stays and writing back the level read restores
// every channel exactly. Its mute is the sink's mute. A looping sound is a playback stream fed
// from memory.
//
// The connection is made on first use and again after the server went; it runs on libpulse's own thread,
// and each call waits for its answer at most `timeoutMs`. libpulse is loaded for the connection only: with a
// runtime, the connection is closed once no sound has played for idleRelease seconds, so the library goes
// too. Without libpulse installed the answers are those without a server. Without a server every read answers none,
// every write false, and playLoop() none.
#include <memory>
#include <string>

#include "platform/media/AudioSystem.h"

namespace platform {

class PulseAudioSystem final : public AudioSystem {
public:
    struct Options {
        /// The server; empty: libpulse's default ($PULSE_SERVER, then the user's socket). Never spawned.
        std::string server;
        int timeoutMs = 2000;
    };

    PulseAudioSystem() : PulseAudioSystem(Options()) {}
    explicit PulseAudioSystem(Options options);
    ~PulseAudioSystem() override;
    PulseAudioSystem(const PulseAudioSystem&) = delete;
    PulseAudioSystem& operator=(const PulseAudioSystem&) = delete;

    std::optional<std::vector<AudioDevice>> devices() override;
    std::optional<AudioDeviceID> defaultOutput() override;
    bool hasVolume(AudioDeviceID device, std::uint32_t element) override;
    std::optional<float> volume(AudioDeviceID device, std::uint32_t element) override;
    bool setVolume(AudioDeviceID device, std::uint32_t element, float value) override;
    bool hasMute(AudioDeviceID device) override;
    std::optional<std::uint32_t> mute(AudioDeviceID device) override;
    bool setMute(AudioDeviceID device, std::uint32_t muted) override;
    std::unique_ptr<LoopingSound> playLoop(const SoundData& sound, std::optional<AudioDeviceID> device) override;

    struct Connection;

    /// Seconds on the uptime clock from the last use of the connection to its close.
    static constexpr double idleRelease = 20.0;

private:
    /// The connection, made when there is none; schedules its release.
    std::shared_ptr<Connection> connection();
    /// At `at` on the uptime clock, closes the connection when it is idle, else looks again later.
    static void releaseWhenIdle(std::weak_ptr<PulseAudioSystem*> self, double at);

    Options options_;
    std::shared_ptr<Connection> connection_;
    bool releaseScheduled_ = false;
    double lastUse_ = 0;  // uptime seconds
    // Lets a scheduled release find the object, or find it gone.
    std::shared_ptr<PulseAudioSystem*> lifetime_ = std::make_shared<PulseAudioSystem*>(this);
};

}  // namespace platform
