#pragma once
// The sound server as the alarm sees it: its output devices, the volume and mute of one device, and a
// sound looped from memory on a chosen device.
//
//     platform::AudioSystem& audio = platform::audioSystem();
//     auto outputs = audio.devices();                       // none: the list could not be read
//     if (audio.hasVolume(id, 0)) auto level = audio.volume(id, 0);     // 0.0 ... 1.0 (more when boosted)
//     auto loop = audio.playLoop(sound, id);                // none: the sound couldn't be played
//
// A device's volume is kept per element: element 0 is the whole device, 1 and 2 its channels where the
// device has controls for them. The live backend (PulseAudioSystem.h) serves sinks: a sink has element 0
// only, read as its loudest channel and written by scaling every channel, so the balance stays.
// Nothing here reports a failure beyond the answer it returns.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Installable.h"
#include "platform/media/SoundFile.h"

namespace platform {

using AudioDeviceID = std::uint32_t;

struct AudioDevice {
    AudioDeviceID id = 0;
    /// The server's stable name of the device (the id may change when the server restarts).
    std::string name;
    /// The computer's own output (speakers, headphone socket), not an external one.
    bool builtIn = false;
    bool hasOutput = false;

    bool operator==(const AudioDevice&) const = default;
};

/// A sound playing in a loop until stopped or until it goes.
class LoopingSound {
public:
    virtual ~LoopingSound() = default;
    /// False once the server stopped playing it (the server went, the device went, the computer slept).
    virtual bool isRunning() const = 0;
    virtual void stop() = 0;
};

class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    /// Every device, in the server's order; none when the list could not be read.
    virtual std::optional<std::vector<AudioDevice>> devices() = 0;
    /// The default output device; none when it could not be read.
    virtual std::optional<AudioDeviceID> defaultOutput() = 0;

    virtual bool hasVolume(AudioDeviceID device, std::uint32_t element) = 0;
    virtual std::optional<float> volume(AudioDeviceID device, std::uint32_t element) = 0;
    virtual bool setVolume(AudioDeviceID device, std::uint32_t element, float value) = 0;
    virtual bool hasMute(AudioDeviceID device) = 0;
    /// 1 muted, 0 not; none when it could not be read.
    virtual std::optional<std::uint32_t> mute(AudioDeviceID device) = 0;
    virtual bool setMute(AudioDeviceID device, std::uint32_t muted) = 0;

    /// Starts `sound` looping on `device` (none: where the server puts it); none when it couldn't start.
    virtual std::unique_ptr<LoopingSound> playLoop(const SoundData& sound, std::optional<AudioDeviceID> device) = 0;
};

/// The installed system (tests), else the live one. Main actor only.
AudioSystem& audioSystem();

template <>
AudioSystem& Installable<AudioSystem>::live();
/// Installs a system for the life of the object (tests).
using ScopedAudioSystem = Installable<AudioSystem>::Scoped;

}  // namespace platform
