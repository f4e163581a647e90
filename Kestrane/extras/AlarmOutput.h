#pragma once
// The output the alarm plays on, and its volume: read when the alarm starts, held at full while it sounds,
// put back when it stops. No state of its own; the alarm engine keeps the SavedVolume.
//
// The sound server's devices stand in here (platform/media/AudioSystem.h): element 0 is the whole device,
// 1 and 2 its channels where it has separate controls.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Defaults.h"
#include "platform/media/AudioSystem.h"

namespace vestagon {

struct AudioOutput {
    platform::AudioDeviceID id = 0;
    bool builtIn = false;
    bool hasOutput = false;
    /// The server's stable name of the device.
    std::string name;

    bool operator==(const AudioOutput&) const = default;
};

struct SavedVolume {
    platform::AudioDeviceID device = 0;
    /// The volume (0.0 to 1.0) of each element that has one and could be read.
    std::map<std::uint32_t, float> levels;
    /// The mute value (0 or 1); none when it could not be read.
    std::optional<std::uint32_t> muted;
    /// The device's stable name, so a saved volume finds its device again after a restart.
    std::string deviceName;

    bool operator==(const SavedVolume&) const = default;

    /// {"sink": name, "levels": {"<element>": level}, "muted": 0 or 1 when known}.
    platform::DefaultsValue::Dictionary record() const;
    /// The saved volume of a record, its device looked up again by name among `outputs`; none when the
    /// record is malformed or the device is gone.
    static std::optional<SavedVolume> fromRecord(const platform::DefaultsValue::Dictionary& record,
                                                 const std::vector<AudioOutput>& outputs);
};

/// Every device, in the server's order; empty when the list can't be read.
std::vector<AudioOutput> listOutputs();
/// The first built-in device with output, else the default output; none when neither is known.
std::optional<platform::AudioDeviceID> alarmOutput();
/// The alarm output's volume and mute as they are now; none when nothing could be read.
std::optional<SavedVolume> readVolume();
/// The same elements, each at 1.0.
std::map<std::uint32_t, float> fullLevels(const std::map<std::uint32_t, float>& levels);
/// Writes each level, then the mute value when given. Failed writes are ignored.
void setVolume(const std::map<std::uint32_t, float>& levels, std::optional<std::uint32_t> mute,
               platform::AudioDeviceID device);

}  // namespace vestagon
