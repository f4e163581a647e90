#include "Kestrane/extras/AlarmOutput.h"

#include <charconv>

#include "Kestrane/account/WatchLog.h"

namespace vestagon {

std::vector<AudioOutput> listOutputs() {
    auto devices = platform::audioSystem().devices();
    std::vector<AudioOutput> outputs;
    if (!devices) return outputs;
    for (const auto& d : *devices) outputs.push_back({d.id, d.builtIn, d.hasOutput, d.name});
    return outputs;
}

std::optional<platform::AudioDeviceID> alarmOutput() {
    for (const auto& output : listOutputs())
        if (output.builtIn && output.hasOutput) return output.id;
    auto fallback = platform::audioSystem().defaultOutput();
    if (fallback && *fallback != 0) return fallback;
    return std::nullopt;
}

std::optional<SavedVolume> readVolume() {
    auto& audio = platform::audioSystem();
    auto device = alarmOutput();
    if (!device) return std::nullopt;
    SavedVolume saved;
    saved.device = *device;
    for (std::uint32_t element : {0u, 1u, 2u}) {
        if (!audio.hasVolume(*device, element)) continue;
        if (auto level = audio.volume(*device, element)) saved.levels[element] = *level;
        // The whole device's control stands for every channel: its channels are not tried.
        if (element == 0) break;
    }
    if (audio.hasMute(*device)) saved.muted = audio.mute(*device);
    if (saved.levels.empty() && !saved.muted) return std::nullopt;
    for (const auto& output : listOutputs())
        if (output.id == *device) saved.deviceName = output.name;
    return saved;
}

std::map<std::uint32_t, float> fullLevels(const std::map<std::uint32_t, float>& levels) {
    std::map<std::uint32_t, float> full;
    for (const auto& [element, level] : levels) full[element] = 1.0f;
    return full;
}

void setVolume(const std::map<std::uint32_t, float>& levels, std::optional<std::uint32_t> mute,
               platform::AudioDeviceID device) {
    auto& audio = platform::audioSystem();
    // An element the output does not have answers false; the levels of the others still apply.
    for (const auto& [element, level] : levels) (void)audio.setVolume(device, element, level);
    if (mute && !audio.setMute(device, *mute)) watchLog().error("alarm: the output's mute was not changed");
}

platform::DefaultsValue::Dictionary SavedVolume::record() const {
    platform::DefaultsValue::Dictionary levelRecord;
    for (const auto& [element, level] : levels)
        levelRecord.insert_or_assign(std::to_string(element), static_cast<double>(level));
    platform::DefaultsValue::Dictionary out{{"sink", deviceName}, {"levels", levelRecord}};
    if (muted) out.emplace("muted", static_cast<std::int64_t>(*muted));
    return out;
}

std::optional<SavedVolume> SavedVolume::fromRecord(const platform::DefaultsValue::Dictionary& record,
                                                   const std::vector<AudioOutput>& outputs) {
    auto sink = record.find("sink");
    auto levelRecord = record.find("levels");
    if (sink == record.end() || levelRecord == record.end()) return std::nullopt;
    const auto* name = sink->second.get<std::string>();
    const auto* levels = levelRecord->second.get<platform::DefaultsValue::Dictionary>();
    if (!name || name->empty() || !levels) return std::nullopt;
    SavedVolume saved;
    saved.deviceName = *name;
    for (const auto& [key, value] : *levels) {
        std::uint32_t element = 0;
        auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), element);
        if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
        if (const double* level = value.get<double>())
            saved.levels[element] = static_cast<float>(*level);
        else if (const std::int64_t* whole = value.get<std::int64_t>())
            saved.levels[element] = static_cast<float>(*whole);
        else
            return std::nullopt;
    }
    if (auto muted = record.find("muted"); muted != record.end()) {
        const auto* value = muted->second.get<std::int64_t>();
        if (!value || (*value != 0 && *value != 1)) return std::nullopt;
        saved.muted = static_cast<std::uint32_t>(*value);
    }
    for (const auto& output : outputs)
        if (output.name == *name) {
            saved.device = output.id;
            return saved;
        }
    return std::nullopt;
}

}  // namespace vestagon
